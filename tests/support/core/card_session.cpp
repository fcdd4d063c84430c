/*
 * Brings up the library core over a simulated card and reads the card back through the tables the
 * device layer hands out. Opening maps the drive, connects the event manager, library and
 * listener, then pumps messages until the arrival event supplies the device number that later
 * calls use. The waits look at what the listener has recorded, so they make progress only while
 * the calling thread pumps. Closing takes things down from the library to the drive mapping.
 */
#include "tests/support/core/card_session.h"

#include <chrono>
#include <cstring>

#include "core/util/card_text.h"
#include "core_factories.h"
#include "platform/drives/drives.h"
#include "platform/fat/card_drive.h"
#include "platform/fat/fat_layout.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/scsi/sim_card_reader.h"
#include "platform/text/codepage.h"
#include "platform/timers/timers.h"
#include "platform/win32.h"

namespace test_support {
namespace {

// Asks the module's export with this ordinal for a device's table. The cast is unchecked, so
// `Table` must be the type that belongs to the ordinal. A module loaded here is not freed again,
// which keeps the tables' addresses valid.
template <class Table>
const Table* Forwarded(WORD ordinal, int32_t device)
{
    HMODULE module = GetModuleHandleA("OV004.dll");
    if (module == nullptr)
        module = LoadLibraryA("OV004.dll");
    using Request = int (*)(int, void**);
    const auto request =
        module != nullptr ? reinterpret_cast<Request>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) : nullptr;
    void* table = nullptr;
    // These exports answer 1 for success, while the functions inside the tables answer 0.
    if (request == nullptr || request(device, &table) != 1)
        return nullptr;
    return static_cast<const Table*>(table);
}

// A card's double-byte text in UTF-8.
std::string Utf8FromCardText(const std::string& text)
{
    // Code page 932 is Shift-JIS. If either conversion step fails, the Shift-JIS bytes are
    // returned unchanged.
    const std::string shiftJis = zov::CardTextToShiftJis(text);
    const auto wide = platform::text::ToUtf16(shiftJis, 932);
    if (!wide)
        return shiftJis;
    return platform::text::FromUtf16(*wide, CP_UTF8).value_or(shiftJis);
}

// Reads up to a zero byte or the end of the buffer; a start at or past the end gives an empty
// string, so callers need not check the offsets they compute.
std::string TextAt(const uint8_t* buffer, size_t size, size_t from)
{
    std::string out;
    for (size_t i = from; i < size && buffer[i] != 0; ++i)
        out += static_cast<char>(buffer[i]);
    return out;
}

}  // namespace

HRESULT ThreadRecordingListener::OnEvent(int32_t id, void* record)
{
    threads.push_back(GetCurrentThreadId());
    // An error event without a record adds a thread but no code, so the two lists need not match
    // in length.
    if (id == kEventError && record != nullptr)
        errorCodes.push_back(static_cast<AspErrorEvent*>(record)->code);
    return RecordingListener::OnEvent(id, record);
}

// Checks the image before any member is set, so a bad image fails at once instead of after the
// full wait for an arrival.
bool CardSession::Open(const std::string& image, char letter, std::string* error, bool prepare)
{
    auto fail = [&](const char* text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    scsi::SimCardReaderSettings settings;
    settings.imagePath = image;
    auto opened = scsi::SimCardReader::Open(settings);
    if (!opened)
        return fail("the card image cannot be opened");
    // The device layer never announces a card without a file system it can mount: no wait for it.
    platform::fat::FatLayout layout;
    if (platform::fat::ReadFatLayout(*platform::fat::MakeCardSectorDevice(opened), &layout) != ERROR_SUCCESS)
        return fail("the card image holds no FAT12 or FAT16 volume");
    return Open(opened, letter, error, prepare);
}

// On failure the objects made so far stay in the members, and Close or the destructor releases
// them.
bool CardSession::Open(std::shared_ptr<scsi::SimCardReader> cardReader, char letter, std::string* error, bool prepare)
{
    auto fail = [&](const char* text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    // Whoever calls Open counts as the GUI thread; tests can compare this with the threads the
    // listener recorded.
    guiThread = GetCurrentThreadId();
    reader = std::move(cardReader);
    letter_ = letter;
    platform::fat::MapCardDrive(letter, reader);
    events = CreateCoreObject<IEventManager>(2);
    library = CreateCoreObject<IContentLibrary>(11);
    if (events == nullptr || library == nullptr)
        return fail("the content library core cannot be loaded");
    events->Create();
    library->SetEventManager(events);
    events->SetLibrary(library);
    // The listener is added before the device callbacks are registered, so that an arrival
    // announced during registration is heard too.
    events->AddListener(&listener, &cookie_);
    if (events->RegisterDeviceCallbacks() != S_OK)
        return fail("the card device plug-in is not reachable");
    const auto arrived = [&] {
        // Searches from the first event, as the arrival may have come before the first pump.
        for (const HeardEvent& heard : listener.heard) {
            if (heard.id == kEventCardArrived) {
                device = heard.As<DeviceEventRecord>().device;
                return true;
            }
        }
        return false;
    };
    // 200 rounds are 50 seconds of manual clock at 250 ms each, or 20 seconds of real time.
    if (!PumpUntil(arrived, 200))
        return fail("the card was not announced");
    PD_DeviceStatus status{};
    if (events->GetDeviceStatus(device, &status) != S_OK)
        return fail("the card's status cannot be read");
    // Only a card that is not ready gets initialised; without `prepare` such a card is left as it
    // is and Open still succeeds.
    if (prepare && status.sdAudioReady == 0 && events->InitializeAudioCard(device) != S_OK)
        return fail("the card cannot be prepared for SD-Audio");
    return true;
}

// The library goes first, while the event manager it was given still exists. The listener is
// removed before Shutdown so that it hears nothing of the shutdown, and the drive is unmapped once
// the manager is gone. Pointers are cleared, so a second call, such as the destructor's, does
// nothing.
void CardSession::Close()
{
    if (library != nullptr) {
        library->RemoveAllTitles();
        library->Release();
        library = nullptr;
    }
    if (events != nullptr) {
        events->RemoveListener(cookie_);
        events->Shutdown();
        events->Release();
        events = nullptr;
    }
    if (reader) {
        // Drops every mapped drive, not just this session's letter.
        platform::drives::ClearDrives();
        reader.reset();
    }
}

bool CardSession::PumpUntil(const std::function<bool()>& done, int rounds)
{
    // On the real clock the bound is time, not rounds: a wait ends early whenever a message comes, so
    // rounds alone would give up sooner on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t{rounds} * 100);
    for (int i = 0; platform::clock::IsManual() ? i < rounds : std::chrono::steady_clock::now() < deadline; ++i) {
        platform::test::PumpUntilIdle();
        if (done())
            return true;
        // The manual clock stands still unless it is moved here; on the real clock the thread
        // sleeps until a message comes, for 100 ms at most.
        if (platform::clock::IsManual())
            platform::test::AdvanceClock(250);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    // One last look, since the final step may have made the condition true.
    return done();
}

// `from` is the number of events heard before the job was started, so that an earlier job's end is
// not taken for this one's. The first end or error from there decides: with `from` 5, an error at
// 6 and an end at 7, the answer is false with the code of event 6. `errorCode` is left untouched
// on success and on a time-out.
bool CardSession::WaitForJobEnd(size_t from, int32_t* errorCode)
{
    int32_t outcome = 0;
    const bool ended = PumpUntil([&] {
        for (size_t i = from; i < listener.heard.size(); ++i) {
            if (listener.heard[i].id == kEventJobFinished || listener.heard[i].id == kEventError) {
                outcome = listener.heard[i].id;
                if (outcome == kEventError && errorCode != nullptr)
                    *errorCode = listener.heard[i].As<AspErrorEvent>().code;
                return true;
            }
        }
        return false;
    });
    return ended && outcome == kEventJobFinished;
}

PD_DeviceInfo* CardSession::DeviceInfo() const
{
    const auto* control = Forwarded<DeviceControlInterface>(80, device);
    PD_DeviceInfo* info = nullptr;
    if (control == nullptr || control->GetDeviceInfo(static_cast<uint32_t>(device), &info) != 0)
        return nullptr;
    return info;
}

const CatalogControlInterface* CardSession::Catalog() const
{
    return Forwarded<CatalogControlInterface>(82, device);
}

const TrackExtrasControlInterface* CardSession::TrackExtras() const
{
    return Forwarded<TrackExtrasControlInterface>(83, device);
}

std::vector<std::string> ListCard(const CatalogControlInterface& catalog, PD_DeviceInfo* device)
{
    std::vector<std::string> lines;
    uint32_t playlists = 0;
    if (catalog.GetPlaylistCount(device, &playlists) != 0)
        return lines;
    // The catalog stands in as number 0 and real playlists count from 1, hence the inclusive
    // bound. One that cannot be read is skipped without renumbering the others.
    for (uint32_t p = 0; p <= playlists; ++p) {
        PD_Handle list = nullptr;
        if ((p == 0 ? catalog.GetCatalog(device, &list) : catalog.GetPlaylist(device, p, &list)) != 0)
            continue;
        uint8_t name[200] = {};
        uint8_t code1 = 0, code2 = 0;
        std::string title;
        if (catalog.GetPlaylistText(list, sizeof name, name, &code1, &code2) == 0) {
            const std::string reading = TextAt(name, sizeof name, 0);
            // The buffer holds two texts in a row, the second starting after the first one's zero
            // byte: after a reading of 3 bytes the title starts at 4. The reading serves as the
            // title when the second is empty.
            title = Utf8FromCardText(TextAt(name, sizeof name, reading.size() + 1));
            if (title.empty())
                title = reading;
        }
        lines.push_back("playlist\t" + std::to_string(p) + "\t" + title);
        // Stays 0 if the count cannot be read, which leaves the playlist's line without tracks.
        uint32_t count = 0;
        catalog.GetPlaylistTrackCount(list, &count);
        for (uint32_t i = 1; i <= count; ++i) {
            PD_Handle entry = nullptr, track = nullptr;
            if (catalog.GetPlaylistTrack(list, i, &entry) != 0 || catalog.ResolveTrackEntry(entry, &track) != 0)
                continue;
            uint8_t text[256] = {};
            uint8_t single[20], doubled[20];
            std::string texts[2];
            if (catalog.GetTrackText(track, sizeof text, text, single, doubled, &code1, &code2) == 0) {
                // The name and the artist: the double-byte text when there is one, else the single-byte one.
                for (int k = 0; k < 2; ++k) {
                    // Each entry is an offset into `text`, or 0xFF for none. The characters start
                    // two bytes past a double-byte offset and one byte past a single-byte one, so
                    // 20 leads to 22 or 21.
                    if (doubled[k] != 0xFF)
                        texts[k] = Utf8FromCardText(TextAt(text, sizeof text, doubled[k] + 2u));
                    else if (single[k] != 0xFF)
                        texts[k] = TextAt(text, sizeof text, single[k] + 1u);
                }
            }
            // Written even when the texts could not be read, with empty fields, so the line still
            // shows that the track is there.
            lines.push_back("track\t" + std::to_string(i) + "\t" + texts[0] + "\t" + texts[1]);
        }
    }
    return lines;
}

}  // namespace test_support
