// The command language of button commands: a keyword at the start of the text, compared without regard
// to letter case over the keyword's length; the first keyword in the table's order that matches decides.
#include <cstdlib>
#include <cstring>
#include <string>

#include "content_model.h"
#include "core/menu/page_controllers.h"
#include "core/util/text_utils.h"
#include "event_manager.h"

namespace zov {
namespace {

// Every event of a command carries a record of this size.
struct CommandRecord {
    union {
        char text[256];
        int32_t numbers[2];
    };
};

bool StartsWith(const char* text, const char* keyword)
{
    return CompareNoCase(text, keyword, static_cast<int>(std::strlen(keyword))) == 0;
}

void Fire(IEventManager* eventManager, int32_t id, CommandRecord& record)
{
    eventManager->FireEvent(id, &record);
}

void FireEmpty(IEventManager* eventManager, int32_t id)
{
    CommandRecord record{};
    Fire(eventManager, id, record);
}

// "PlayURL <reference>": the current title's track whose audio is that reference, from its start.
void PlayReference(IEventManager* eventManager, const char* reference)
{
    ITitle* title = nullptr;
    if (FAILED(eventManager->GetCurrentTitle(&title)) || title == nullptr)
        return;
    ITrack* track = nullptr;
    if (FAILED(title->FindTrackByAudioCel(reference, &track)) || track == nullptr)
        return;
    int32_t position = 0;
    if (FAILED(title->GetPositionOfTrack(track, &position)))
        return;
    CommandRecord record{};
    record.numbers[0] = position;
    record.numbers[1] = 0;
    Fire(eventManager, kEventPagePlay, record);
}

}  // namespace

void RunPageCommand(IEventManager* eventManager, const char* text)
{
    if (eventManager == nullptr || text == nullptr)
        return;
    const char* comma = std::strchr(text, ',');
    if (StartsWith(text, "Exit")) {
        FireEmpty(eventManager, kEventPageExit);
    } else if (StartsWith(text, "Level1Mode")) {
        FireEmpty(eventManager, kEventPageLevel1Mode);
    } else if (StartsWith(text, "Goto Page")) {
        CommandRecord record{};
        record.numbers[0] = std::atoi(text + 9);
        Fire(eventManager, kEventPageGoto, record);
    } else if (StartsWith(text, "Play ")) {
        if (comma == nullptr)
            return;
        CommandRecord record{};
        record.numbers[0] = std::atoi(text + 5);
        record.numbers[1] = std::atoi(comma + 1);
        Fire(eventManager, kEventPagePlay, record);
    } else if (StartsWith(text, "PlayURL")) {
        // The reference follows one separator; a command that ends with the keyword names nothing.
        if (std::strlen(text) > 8)
            PlayReference(eventManager, text + 8);
    } else if (StartsWith(text, "Slideshow")) {
        if (comma == nullptr)
            return;
        // A name that does not fit the record would name another sequence once cut: refused.
        const size_t length = std::strlen(comma + 1);
        CommandRecord record{};
        if (length >= sizeof record.text)
            return;
        std::memcpy(record.text, comma + 1, length + 1);
        Fire(eventManager, kEventPageSlideshow, record);
    } else if (StartsWith(text, "Dynamic")) {
        if (comma != nullptr)
            eventManager->GoToNamed(comma + 1);
    } else if (StartsWith(text, "Menu")) {
        FireEmpty(eventManager, kEventPageMenu);
    } else if (StartsWith(text, "Title")) {
        FireEmpty(eventManager, kEventPageTitle);
    }
}

}  // namespace zov
