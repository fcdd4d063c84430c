/*
 * Turns the catalogue of a memory card into library titles. Open settles the device number, from
 * its parameter or by matching a drive letter, then asks the stream processor module for two
 * function tables through Forwarded, one for the device and one for the catalogue. A first pass
 * makes one track object and, where possible, one player per card track; a second builds the
 * playlists from those same objects by comparing catalogue handles. The references taken in the
 * first pass are therefore held until the playlists are done.
 */
#include "plugins/shoalmark/card_source.h"

#include <string>
#include <vector>

#include "asp_operation.h"
#include "card_device.h"
#include "core/util/card_text.h"
#include "core/util/references.h"
#include "core_factories.h"
#include "event_manager.h"
#include "platform/loader/loader.h"

namespace shoalmark {
namespace {

constexpr WORD kDeviceControlOrdinal = 80;
constexpr WORD kCatalogControlOrdinal = 82;
constexpr WORD kCardPlayerOrdinal = 7;
constexpr uint32_t kNameRecordSize = 200;
constexpr uint32_t kTrackTextSize = 256;
constexpr uint8_t kNoText = 0xFF;

HMODULE StreamProcessor()
{
    // The function-local static loads the module on the first call and keeps the answer, so a
    // failed load is remembered as null and not tried again.
    static HMODULE module = LoadLibraryA("OV004.dll");
    return module;
}

template <class Table>
const Table* Forwarded(WORD ordinal, uint32_t device)
{
    using Request = int (*)(int, void**);
    // The export is looked up by ordinal and its success answer is 1, unlike the 0 of the calls
    // made through the tables; a missing module, a missing export or another answer gives null.
    const auto request =
        StreamProcessor() != nullptr
            ? reinterpret_cast<Request>(GetProcAddress(StreamProcessor(), MAKEINTRESOURCEA(ordinal)))
            : nullptr;
    void* table = nullptr;
    if (request == nullptr || request(static_cast<int>(device), &table) != 1)
        return nullptr;
    return static_cast<const Table*>(table);
}

// The card player of a card reference, with one reference for the caller: the one the library already
// finds under it (titles of an earlier reading of the card still hold it), else a new one entered under
// the reference in the library of this event manager. Titles that hold the reference's track hold the
// player; when the last of them goes, the player takes its label out of the library.
IAspOperation* PlayerFor(const std::string& reference, IContentLibrary* library, IEventManager* events)
{
    intptr_t found = 0;
    if (library->FindName(reference.c_str(), &found) == S_OK && found != 0) {
        auto* player = reinterpret_cast<IAspOperation*>(found);
        player->AddRef();
        return player;
    }
    using Factory = HRESULT (*)(IAspOperation**);
    const auto factory =
        StreamProcessor() != nullptr
            ? reinterpret_cast<Factory>(GetProcAddress(StreamProcessor(), MAKEINTRESOURCEA(kCardPlayerOrdinal)))
            : nullptr;
    IAspOperation* player = nullptr;
    if (factory == nullptr || factory(&player) != S_OK)
        return nullptr;
    player->Init(reference.c_str(), events, 0);
    return player;
}

std::string TextAt(const uint8_t* bytes, size_t size, size_t from)
{
    // Copying stops at a zero byte or at the end of the buffer, and a start at or past the end
    // gives an empty string, so callers need not check their offsets first.
    std::string text;
    for (size_t i = from; i < size && bytes[i] != 0; ++i)
        text += static_cast<char>(bytes[i]);
    return text;
}

struct NameRecord {
    std::string reading;  // single-byte
    std::string name;     // Shift-JIS
};

NameRecord ReadName(const CatalogControlInterface& catalog, PD_Handle list)
{
    uint8_t record[kNameRecordSize] = {};
    uint8_t code1 = 0, code2 = 0;
    NameRecord name;
    if (catalog.GetPlaylistText(list, sizeof record, record, &code1, &code2) != 0)
        return name;
    name.reading = TextAt(record, sizeof record, 0);
    // The record holds two zero-terminated texts back to back: with the bytes "AB", 0, "CD", 0 the
    // reading has size 2 and the name starts at 3. A reading that filled all 200 bytes would put
    // the start at 201 and leave the name empty.
    name.name = zov::CardTextToShiftJis(TextAt(record, sizeof record, name.reading.size() + 1));
    return name;
}

// A track of the card with its texts and time; the double-byte texts are the name and artist, the
// single-byte ones their readings (a text that has only a single-byte form is the name or artist itself).
ITrack* MakeTrack(const CatalogControlInterface& catalog, PD_Handle handle, const std::string& reference,
                  IContentLibrary* library)
{
    ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
    if (track == nullptr)
        return nullptr;
    track->Init(library);
    track->SetAudioCel(reference.c_str());
    uint8_t text[kTrackTextSize] = {};
    uint8_t single[20], doubled[20];
    uint8_t code1 = 0, code2 = 0;
    if (catalog.GetTrackText(handle, sizeof text, text, single, doubled, &code1, &code2) == 0) {
        // Index 0 is the name and index 1 the artist, in these setter tables as in the first two
        // entries of single and doubled, so the order must match in all four.
        HRESULT (ITrack::*setPlain[2])(const char*) = {&ITrack::SetName, &ITrack::SetArtist};
        HRESULT (ITrack::*setReading[2])(const char*) = {&ITrack::SetRomanizedName, &ITrack::SetRomanizedArtist};
        for (int k = 0; k < 2; ++k) {
            // The text starts one byte past its offset in single and two bytes past its offset in
            // doubled. An offset of 254 in doubled gives a start of 256, the buffer's size, and so
            // an empty text; 255 is the mark for no text.
            const std::string reading = single[k] != kNoText ? TextAt(text, sizeof text, single[k] + 1u) : "";
            if (doubled[k] != kNoText) {
                const std::string plain = zov::CardTextToShiftJis(TextAt(text, sizeof text, doubled[k] + 2u));
                (track->*setPlain[k])(plain.c_str());
                if (!reading.empty())
                    (track->*setReading[k])(reading.c_str());
            } else if (!reading.empty()) {
                (track->*setPlain[k])(reading.c_str());
            }
        }
    }
    PD_TrackInfo info{};
    if (catalog.GetTrackInfo(handle, &info) == 0)
        track->SetDuration(static_cast<int32_t>(info.trackTime));
    return track;
}

ITitle* MakeTitle(IContentLibrary* library, int32_t kind, const std::string& reference, const NameRecord& name,
                  int32_t cookie)
{
    ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
    if (title == nullptr)
        return nullptr;
    title->Init(library, kind, 0, "");
    title->SetPackagePath(reference.c_str());
    // The double-byte name is preferred; with only a reading, that reading becomes the name and no
    // romanized name is set, so the same text is not given twice.
    title->SetName(name.name.empty() ? name.reading.c_str() : name.name.c_str());
    if (!name.name.empty() && !name.reading.empty())
        title->SetRomanizedName(name.reading.c_str());
    title->SetSourceCookie(cookie);
    return title;
}

std::string Reference(uint32_t device, uint32_t number)
{
    char buffer[zov::kCardUrlBufferSize];
    return zov::FormatCardUrl(buffer, device, number);
}

// The device number of the card in drive "X:" (any case, anything after the colon ignored), or 0.
uint32_t DeviceOfDrive(const char* path)
{
    if (path == nullptr || path[0] == 0 || path[1] != ':')
        return 0;
    // Clearing bit 0x20 folds lower case to upper, so 'e' (0x65) becomes 'E' (0x45). The device
    // records are compared with drives counted from 1, which makes E: match 5 below.
    const char letter = static_cast<char>(path[0] & ~0x20);
    if (letter < 'A' || letter > 'Z' || StreamProcessor() == nullptr)
        return 0;
    using Count = HRESULT (*)(int*);
    using List = HRESULT (*)(int, int*);
    const auto count = reinterpret_cast<Count>(GetProcAddress(StreamProcessor(), MAKEINTRESOURCEA(71)));
    const auto list = reinterpret_cast<List>(GetProcAddress(StreamProcessor(), MAKEINTRESOURCEA(70)));
    int devices = 0;
    if (count == nullptr || list == nullptr || count(&devices) != 0 || devices <= 0)
        return 0;
    std::vector<int> numbers(static_cast<size_t>(devices));
    if (list(devices, numbers.data()) != 0)
        return 0;
    for (int number : numbers) {
        const auto* control = Forwarded<DeviceControlInterface>(kDeviceControlOrdinal, static_cast<uint32_t>(number));
        PD_DeviceInfo* info = nullptr;
        if (control != nullptr && control->GetDeviceInfo(static_cast<uint32_t>(number), &info) == 0 &&
            info != nullptr && info->drive == static_cast<uint32_t>(letter - 'A' + 1))
            return static_cast<uint32_t>(number);
    }
    return 0;
}

}  // namespace

HRESULT CCardSourcePlugIn::Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie)
{
    if (library == nullptr)
        return E_INVALIDARG;
    // A positive parameter wins and the path is then not looked at; zero or a negative one falls
    // back to the drive letter.
    const uint32_t device = param > 0 ? static_cast<uint32_t>(param) : DeviceOfDrive(path);
    if (device == 0)
        return S_OK;  // no card in that drive: a source without titles
    const auto* control = Forwarded<DeviceControlInterface>(kDeviceControlOrdinal, device);
    const auto* catalog = Forwarded<CatalogControlInterface>(kCatalogControlOrdinal, device);
    if (control == nullptr || catalog == nullptr)
        return E_FAIL;
    PD_DeviceInfo* info = nullptr;
    if (const uint32_t code = control->GetDeviceInfo(device, &info); code != 0)
        return static_cast<HRESULT>(code);
    // The catalogue handle is itself used as a playlist below, for its track count, entries and
    // name. These queries come before any title is made, so a failure here returns with nothing
    // added to the library.
    PD_Handle catalogue = nullptr;
    uint32_t trackCount = 0;
    uint32_t playlistCount = 0;
    if (const uint32_t code = catalog->GetCatalog(info, &catalogue); code != 0)
        return static_cast<HRESULT>(code);
    if (const uint32_t code = catalog->GetPlaylistTrackCount(catalogue, &trackCount); code != 0)
        return static_cast<HRESULT>(code);
    if (const uint32_t code = catalog->GetPlaylistCount(info, &playlistCount); code != 0)
        return static_cast<HRESULT>(code);
    IEventManager* events = nullptr;
    library->GetEventManager(&events);

    ITitle* all = MakeTitle(library, 2, Reference(device, kAllTracksList), ReadName(*catalog, catalogue), cookie);
    if (all == nullptr)
        return E_FAIL;
    // Three parallel arrays: index k means the same track in each. A track that cannot be read or
    // made is left out of all three, so k does not follow the card's numbering: if track 2 of 3
    // fails, index 1 is track 3, whose reference still carries 3.
    std::vector<PD_Handle> handles;
    std::vector<ITrack*> tracks;
    std::vector<IAspOperation*> players;  // null where no player could be made
    for (uint32_t i = 1; i <= trackCount; ++i) {
        PD_Handle handle = nullptr;
        if (catalog->GetPlaylistTrack(catalogue, i, &handle) != 0)
            continue;
        const std::string reference = Reference(device, i);
        ITrack* track = MakeTrack(*catalog, handle, reference, library);
        if (track == nullptr)
            continue;
        IAspOperation* player = events != nullptr ? PlayerFor(reference, library, events) : nullptr;
        all->AddTrack(track);
        if (player != nullptr)
            all->AddLinkedStream(player);
        handles.push_back(handle);
        tracks.push_back(track);
        players.push_back(player);
    }
    library->AddTitle(all);
    all->Release();

    for (uint32_t p = 1; p <= playlistCount; ++p) {
        PD_Handle list = nullptr;
        if (catalog->GetPlaylist(info, p, &list) != 0)
            continue;
        ITitle* title = MakeTitle(library, 3, Reference(device, p), ReadName(*catalog, list), cookie);
        if (title == nullptr)
            continue;
        // Starts at 0 so that a failed count call that leaves it alone gives a playlist without
        // tracks, which is still added.
        uint32_t entries = 0;
        catalog->GetPlaylistTrackCount(list, &entries);
        for (uint32_t j = 1; j <= entries; ++j) {
            PD_Handle entry = nullptr;
            PD_Handle track = nullptr;
            // The entry is first resolved to a track handle, the kind the first pass stored, since
            // the comparison below is by handle. A track missing from the arrays is passed over,
            // and one listed twice is added twice as the same object.
            if (catalog->GetPlaylistTrack(list, j, &entry) != 0 || catalog->ResolveTrackEntry(entry, &track) != 0)
                continue;
            for (size_t k = 0; k < handles.size(); ++k) {
                if (handles[k] == track) {
                    title->AddTrack(tracks[k]);
                    if (players[k] != nullptr)
                        title->AddLinkedStream(players[k]);
                    break;
                }
            }
        }
        library->AddTitle(title);
        title->Release();
    }
    for (ITrack* track : tracks)
        track->Release();
    for (IAspOperation* player : players) {
        if (player != nullptr)
            player->Release();
    }
    return S_OK;
}

}  // namespace shoalmark
