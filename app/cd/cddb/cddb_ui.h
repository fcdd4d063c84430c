// What the CDDB client shows: message boxes by string id and the choice among several matching discs.
// The program's windows answer these; until a window kit is installed the default shows nothing, answers
// OK to messages and cancels a choice. Tests install their own to record and to choose.
#pragma once

#include <optional>
#include <string>

#include "app/cd/cddb/cddb_track_text.h"

namespace cddb {

constexpr unsigned kMessageBoxOk = 0x0;
constexpr unsigned kMessageBoxYesNo = 0x4;
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

constexpr int kCddbCaption = 58762;

enum class MessageOwner { kActiveWindow, kNone };

struct CddbMessage {
    int textId = 0;               // string id of the text; 0 when `text` is given literally
    std::string text;             // a literal text (code page 932) when textId is 0
    std::optional<int> argument;  // a number the string id's format takes
    int captionId = kCddbCaption;
    unsigned type = kMessageBoxOk;
    MessageOwner owner = MessageOwner::kActiveWindow;

    static CddbMessage ById(int textId, MessageOwner owner = MessageOwner::kActiveWindow)
    {
        CddbMessage message;
        message.textId = textId;
        message.owner = owner;
        return message;
    }
    static CddbMessage ByIdWithNumber(int textId, int number, MessageOwner owner)
    {
        CddbMessage message = ById(textId, owner);
        message.argument = number;
        return message;
    }
    static CddbMessage Literal(std::string text)
    {
        CddbMessage message;
        message.text = std::move(text);
        return message;
    }
};

class CddbUi {
public:
    virtual ~CddbUi() = default;
    // The button pressed.
    virtual int ShowMessage(const CddbMessage& message) = 0;
    // The match-choice dialog over the candidates (title in the first text, artist in the third): the
    // 1-based row chosen when it ends with OK, nothing when it is cancelled.
    virtual std::optional<int> ChooseMatch(const CDDBDiscTexts& candidates) = 0;
    // The text of a string id of the program's resources (code page 932); empty when there is none.
    virtual std::string LoadText(int id) = 0;
};

// The installed interface (null restores the default); not owned.
void SetCddbUi(CddbUi* ui);
CddbUi& GetCddbUi();

}  // namespace cddb
