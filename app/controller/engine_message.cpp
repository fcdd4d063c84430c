/*
 * Turns an engine error record into the text, caption and type of a message box.
 * PrepareEngineMessage gets a string id from EngineMessageIdsFor, loads that string from the
 * program's resources and, for some codes, fills its "%s" from the record.
 */
#include "app/controller/engine_message.h"

#include "core/util/bstr_text.h"
#include "platform/mfc/cstring.h"
#include "platform/shell/shell.h"

namespace {

constexpr UINT kGeneralErrorString = 58032;
constexpr UINT kEngineCaptionString = 58762;

std::string LoadEngineString(UINT id)
{
    CString text;
    text.LoadString(id);
    return std::string(static_cast<LPCSTR>(text));
}

}  // namespace

EngineMessageIds EngineMessageIdsFor(int32_t code)
{
    // The switch is on the unsigned value because the codes from 0xA0000000 up are negative as
    // int32_t. A code not listed gets the general text, without the record's.
    switch (static_cast<uint32_t>(code)) {
    case 0:
        return {58025, true};
    case 1:
        return {58026, true};
    case 2:
        return {58027, true};
    case 4:
        return {58029, true};
    case 5:
        return {58030, true};
    case 21:
        return {58035, false};
    case 130:
        return {58036, false};
    case 180:
        return {58034, false};
    case 190:
    case 220:
        return {58031, false};
    case 270:
        return {57347, false};
    case 300:
    case 310:
        return {58033, false};
    case 320:
        return {58037, false};
    case 0xA0000000u:  // the stream processor's engine cannot be opened
        return {57347, false};
    case 0xA0000001u:  // the engine cannot be started
        return {58039, false};
    case 0xA0000002u:  // the engine refuses its parameters
        return {58040, false};
    default:
        return {kGeneralErrorString, false};
    }
}

std::optional<EngineMessage> PrepareEngineMessage(const AspErrorEvent* record)
{
    EngineMessage message;
    message.caption = LoadEngineString(kEngineCaptionString);
    message.type = MB_OK | MB_ICONHAND;
    if (!record) {
        message.text = LoadEngineString(kGeneralErrorString);
        return message;
    }
    const EngineMessageIds ids = EngineMessageIdsFor(record->code);
    message.text = LoadEngineString(ids.textId);
    // Only codes 0, 1, 2, 4 and 5 ask for the record's text. When it cannot be converted the
    // caller gets no message at all, not one with a bare "%s".
    if (ids.withRecordText) {
        std::string recordText;
        if (FAILED(zov::BstrToNarrow(record->text, recordText)))
            return std::nullopt;
        // The record's text goes in place of the "%s" as it stands: it is never read as a format.
        if (const size_t at = message.text.find("%s"); at != std::string::npos)
            message.text.replace(at, 2, recordText);
    }
    return message;
}
