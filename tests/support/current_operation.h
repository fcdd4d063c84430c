// The stream operation that plays the controller's current track: the one its library hands out for
// the track's audio label. Null when there is no current track or library, or the label finds none.
#pragma once

#include <cstdint>
#include <string>

#include "app/controller/library_controller.h"
#include "asp_operation.h"
#include "core/util/bstr_text.h"

namespace test_support {

inline IAspOperation* CurrentTrackOperation(CLibraryController& controller)
{
    ITrack* track = controller.Model().GetCurrentTrack();
    IContentLibrary* library = controller.Model().Library();
    if (track == nullptr || library == nullptr)
        return nullptr;
    const std::string label = zov::TextOf(track, &ITrack::GetAudioCel);
    intptr_t value = 0;
    return library->FindName(label.c_str(), &value) == S_OK ? reinterpret_cast<IAspOperation*>(value) : nullptr;
}

}  // namespace test_support
