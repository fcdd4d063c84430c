/*
 * Turns a result code of the import checks into text ids. Both lookups go through one table, and a
 * code without a row falls back to the general text, as kWaveAscendFailed (0) does.
 */
#include "app/cd/import_check/import_messages.h"

#include "app/cd/import_check/import_result_codes.h"

namespace cd_import {
namespace {

constexpr int kGeneralText = 58767;

struct CodeTexts {
    int code;
    int notice;
    int message;
};

// The two columns differ only for the cannot-open codes: the notice stays general, while the
// message box gets 58866. A new result code needs a row here, or it shows the general text.
constexpr CodeTexts kCodeTexts[] = {
    {kMp3General, kGeneralText, kGeneralText},
    {kMp3SamplingRate, 58766, 58766},
    {kMp3Mono, 58764, 58764},
    {kMp3TooLong, 58770, 58770},
    {kMp3CannotOpen, kGeneralText, 58866},
    {kWaveNotPcm, 58763, 58763},
    {kWaveNotStereo, 58764, 58764},
    {kWaveNot16Bit, 58765, 58765},
    {kWaveSamplingRate, 58766, 58766},
    {kWaveNoChunks, kGeneralText, kGeneralText},
    {kWaveTooLong, 58770, 58770},
    {kWaveCannotOpen, kGeneralText, 58866},
};

const CodeTexts* Find(int code)
{
    for (const CodeTexts& entry : kCodeTexts) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

}  // namespace

int NoticeTextId(int code)
{
    const CodeTexts* entry = Find(code);
    return entry != nullptr ? entry->notice : kGeneralText;
}

int MessageTextId(int code)
{
    const CodeTexts* entry = Find(code);
    return entry != nullptr ? entry->message : kGeneralText;
}

ImportResultMessage MakeImportResultMessage(const std::string& path, int code, bool withHint)
{
    return ImportResultMessage{MessageTextId(code), kImportCaptionText, path, withHint ? kImportHintText : 0};
}

}  // namespace cd_import
