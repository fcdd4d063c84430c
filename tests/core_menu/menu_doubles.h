// What the menu tests share: an event manager that writes every event and every call the pages,
// sequences and controllers make into one log, the factories of the presentation objects, a holder of
// one reference, and pictures made by the outside tools.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "content_model.h"
#include "core/base/factories.h"
#include "tests/support/core/map_package_registry.h"
#include "tests/support/core/object_ref.h"

namespace core_menu_test {

using test_support::Ref;

// Interface is deduced from the factory's parameter, so the wrappers below name only the factory.
// The factory's result is dropped: a creation that fails has no report here and shows only in what
// the returned holder contains.
template <class Interface>
Ref<Interface> Make(HRESULT (*factory)(Interface**))
{
    Ref<Interface> object;
    factory(object.out());
    return object;
}

inline Ref<IGraphicButton> MakeButton() { return Make(&CZovGraphicButton_CoCreateInstance); }
inline Ref<IMenuPage> MakePage() { return Make(&CZovMenuPage_CoCreateInstance); }
inline Ref<IPageSequence> MakeSequence() { return Make(&CZovPageSequence_CoCreateInstance); }
inline Ref<IPageController> MakeMenuController() { return Make(&CZovMenuController_CoCreateInstance); }
inline Ref<IPageController> MakeSlideshowController() { return Make(&CZovSlideshowController_CoCreateInstance); }

// One line per event or call, in order: "event 0 {1,2,3,4}", "event 19 {2,5000}", "event 20 Intro",
// "Menu(0)", "ShowSequenceAt(1,25000,Menu)".
class LoggingEventManager : public test_support::RegistryEventManager {
public:
    // The id decides how the untyped record is read. The redraw, goto and play events are taken as
    // four, one and two ints without a null test, so their records must hold that many. A record
    // under another id is read as text ending in a zero byte, and a null or empty one adds
    // nothing: event 10 with no text logs just "event 10".
    HRESULT FireEvent(int32_t id, void* record) override
    {
        std::string line = "event " + std::to_string(id);
        const auto* ints = static_cast<const int32_t*>(record);
        if (id == kEventPageRedraw)
            line += " {" + std::to_string(ints[0]) + "," + std::to_string(ints[1]) + "," + std::to_string(ints[2]) +
                    "," + std::to_string(ints[3]) + "}";
        else if (id == kEventPageGoto)
            line += " {" + std::to_string(ints[0]) + "}";
        else if (id == kEventPagePlay)
            line += " {" + std::to_string(ints[0]) + "," + std::to_string(ints[1]) + "}";
        else if (record != nullptr && static_cast<const char*>(record)[0] != '\0')
            line += std::string(" ") + static_cast<const char*>(record);
        log.push_back(line);
        return S_OK;
    }
    HRESULT GetPageVisible(int32_t* out) override
    {
        *out = 1;
        return S_OK;
    }
    HRESULT GetPlayedTime(int32_t* out) override
    {
        *out = playedTime;
        return S_OK;
    }
    HRESULT GetOption(int32_t* out) override
    {
        *out = option;
        return S_OK;
    }
    HRESULT GetCurrentTitle(ITitle** out) override
    {
        *out = title;
        return S_OK;
    }
    // The name is joined to a std::string, so it must not be null.
    HRESULT ShowSequenceAt(int32_t track, int32_t position, const char* name) override
    {
        return Call("ShowSequenceAt(" + std::to_string(track) + "," + std::to_string(position) + "," + name + ")");
    }
    HRESULT Menu(int32_t kind) override { return Call("Menu(" + std::to_string(kind) + ")"); }
    HRESULT Title(int32_t kind) override { return Call("Title(" + std::to_string(kind) + ")"); }
    HRESULT GoToNamed(const char* name) override { return Call(std::string("GoToNamed(") + name + ")"); }
    HRESULT PlayPrevious() override { return Call("PlayPrevious"); }
    HRESULT PlayNext() override { return Call("PlayNext"); }
    HRESULT RemovePageSequence(IPageSequence*) override { return Call("RemovePageSequence"); }

    // Hands over the log and leaves it empty, so a test that calls this after each action compares
    // just the lines that action caused.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    // The three answers below are set directly by a test and returned as they stand by the getters
    // above.
    int32_t playedTime = 0;
    int32_t option = 0;
    // Not owned: the title a test puts here must live as long as something may still ask for it.
    ITitle* title = nullptr;

private:
    HRESULT Call(std::string line)
    {
        log.push_back(std::move(line));
        return S_OK;
    }
};

// A title with tracks found by their audio reference.
class TracksTitle : public test_support::UnimplementedTitle {
public:
    // A track here is no object but its position, counted from 1, stored as a pointer, so that
    // position 1 differs from null. With audio {"a", "b"}, "b" gives the pointer value 2. It must
    // never be dereferenced. The loop does not stop at a match, so of two equal references the
    // later one wins.
    HRESULT FindTrackByAudioCel(const char* reference, ITrack** out) override
    {
        *out = nullptr;
        for (size_t i = 0; i < audio.size(); ++i)
            if (audio[i] == reference)
                *out = reinterpret_cast<ITrack*>(i + 1);
        return *out != nullptr ? S_OK : E_FAIL;
    }
    // Turns the pointer value back into the position; a test can therefore make a track from a
    // bare number, as with 3 for the third.
    HRESULT GetPositionOfTrack(ITrack* track, int32_t* position) override
    {
        *position = static_cast<int32_t>(reinterpret_cast<uintptr_t>(track));
        return S_OK;
    }
    std::vector<std::string> audio;  // the track at position i + 1
};

}  // namespace core_menu_test
