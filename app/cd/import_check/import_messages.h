// The texts that the import checks' result codes select: one for the notice shown while a folder is
// scanned, one for the message box of an import that cannot start. Each text is a format with one string
// placeholder for the file's full path.
#pragma once

#include <string>

namespace cd_import {

constexpr int kImportCaptionText = 58762;
constexpr int kImportHintText = 58831;  // appended to the message when the caller asks for the hint

int NoticeTextId(int code);
int MessageTextId(int code);

// What the message box of an import that cannot start shows: the text id of the code, the path for its
// placeholder, and whether the hint text follows.
struct ImportResultMessage {
    int textId;
    int captionId;
    std::string path;
    int hintTextId;  // 0: no hint
};
ImportResultMessage MakeImportResultMessage(const std::string& path, int code, bool withHint);

}  // namespace cd_import
