// The message box the player shows for an engine error: the error record of the core's error event (or
// none, for a play or pause command of the controller that the core refused) turned into a text, a
// caption and a box type. Texts are code page 932.
#pragma once

#include <optional>
#include <string>

#include "event_manager_events.h"
#include "platform/types.h"

struct EngineMessage {
    std::string text;
    std::string caption;
    UINT type = 0;
};

struct EngineMessageIds {
    UINT textId;
    bool withRecordText;  // the string's "%s" takes the record's text
};

// The string that tells of an error code.
EngineMessageIds EngineMessageIdsFor(int32_t code);
// The prepared box; nullopt when the record's text could not be converted for lack of memory.
std::optional<EngineMessage> PrepareEngineMessage(const AspErrorEvent* record);
