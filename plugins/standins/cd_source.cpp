/*
 * Lists an audio CD as one library title. Open takes the drive letter from the path, has
 * ReadAudioTracks query the disc through MCI, and then makes a track object with a reference, name
 * and length for each audio track found. CdPlayerFor supplies the player for that reference,
 * reusing one the library already finds under it. The MCI device is closed again before the title
 * and its tracks are made.
 */
#include "plugins/standins/cd_source.h"

#include <cstdio>
#include <string>
#include <vector>

#include "asp_operation.h"
#include "core_factories.h"
#include "event_manager.h"
#include "platform/loader/loader.h"
#include "platform/mci/mci.h"

namespace standins {
namespace {

constexpr WORD kCdPlayerOrdinal = 4;

struct AudioTrack {
    int number;
    DWORD lengthMs;
};

// The audio tracks of the disc in the drive, by MCI; empty without a disc.
std::vector<AudioTrack> ReadAudioTracks(char letter)
{
    std::vector<AudioTrack> tracks;
    const char element[] = {letter, ':', '\0'};
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = "cdaudio";
    open.lpstrElementName = element;
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE, reinterpret_cast<DWORD_PTR>(&open)) != 0)
        return tracks;
    const MCIDEVICEID device = open.wDeviceID;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    // This has to come before the length queries: CD audio otherwise reports MCI times as packed
    // minutes, seconds and frames, while lengthMs takes the returned number as milliseconds.
    mciSendCommandA(device, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set));
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    if (mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)) == 0) {
        const auto count = static_cast<int>(status.dwReturn);
        for (int number = 1; number <= count; ++number) {
            MCI_STATUS_PARMS type{};
            type.dwItem = MCI_CDA_STATUS_TYPE_TRACK;
            type.dwTrack = static_cast<DWORD>(number);
            // Data tracks are skipped but the disc's numbering is kept: with data in track 1 and
            // audio in tracks 2 and 3, the result holds numbers 2 and 3, so the first reference
            // ends in TRACK02.CDA.
            if (mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, reinterpret_cast<DWORD_PTR>(&type)) != 0 ||
                type.dwReturn != MCI_CDA_TRACK_AUDIO)
                continue;
            MCI_STATUS_PARMS length{};
            length.dwItem = MCI_STATUS_LENGTH;
            length.dwTrack = static_cast<DWORD>(number);
            mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, reinterpret_cast<DWORD_PTR>(&length));
            tracks.push_back({number, static_cast<DWORD>(length.dwReturn)});
        }
    }
    // Reached whether or not the track count could be read, so that an opened device gets closed.
    MCI_GENERIC_PARMS close{};
    mciSendCommandA(device, MCI_CLOSE, 0, reinterpret_cast<DWORD_PTR>(&close));
    return tracks;
}

// The CD player entered under the reference in the library (the one there already, else a new one), with
// one reference for the caller.
IAspOperation* CdPlayerFor(const std::string& reference, IContentLibrary* library, IEventManager* events)
{
    intptr_t found = 0;
    if (library->FindName(reference.c_str(), &found) == S_OK && found != 0) {
        auto* player = reinterpret_cast<IAspOperation*>(found);
        player->AddRef();
        return player;
    }
    // Loaded on the first reference not found in the library; the answer is kept, null included,
    // so a failed load is not tried again.
    static HMODULE module = LoadLibraryA("OV004.dll");
    using Factory = HRESULT (*)(IAspOperation**);
    const auto factory =
        module != nullptr ? reinterpret_cast<Factory>(GetProcAddress(module, MAKEINTRESOURCEA(kCdPlayerOrdinal))) : nullptr;
    IAspOperation* player = nullptr;
    if (factory == nullptr || factory(&player) != S_OK)
        return nullptr;
    player->Init(reference.c_str(), events, 0);
    return player;
}

}  // namespace

HRESULT CCdSourcePlugIn::Open(const char* path, IContentLibrary* library, int32_t, int32_t cookie)
{
    if (path == nullptr || library == nullptr || path[0] == '\0')
        return E_INVALIDARG;
    const char letter = path[0];
    const std::vector<AudioTrack> audio = ReadAudioTracks(letter);
    if (audio.empty())
        return S_OK;  // no audio disc: the source is open and holds nothing
    ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
    if (title == nullptr)
        return E_OUTOFMEMORY;
    char name[32];
    std::snprintf(name, sizeof name, "CD Audio [%c:]", letter);
    title->Init(library, 1, 1, "");
    title->SetName(name);
    title->SetSourceCookie(cookie);
    IEventManager* events = nullptr;
    library->GetEventManager(&events);
    for (const AudioTrack& t : audio) {
        char reference[32];
        // The reference is the key for FindName, so its form decides whether an existing player is
        // found again; %02d pads to two digits, so track 7 in drive D gives D:\TRACK07.CDA.
        std::snprintf(reference, sizeof reference, "%c:\\TRACK%02d.CDA", letter, t.number);
        ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
        if (track == nullptr)
            continue;
        track->Init(library);
        track->SetAudioCel(reference);
        // The track's own name, whose number the windows show for a disc without texts.
        char trackName[32];
        std::snprintf(trackName, sizeof trackName, "Audio CD Trk %02d.cda", t.number);
        track->SetName(trackName);
        track->SetDuration(static_cast<int32_t>(t.lengthMs));
        title->AddTrack(track);
        // The caller's reference from CdPlayerFor is dropped as soon as the player is linked;
        // without an event manager the track is listed with no player.
        if (IAspOperation* player = events != nullptr ? CdPlayerFor(reference, library, events) : nullptr) {
            title->AddLinkedStream(player);
            player->Release();
        }
        track->Release();
    }
    library->AddTitle(title);
    title->Release();
    return S_OK;
}

}  // namespace standins
