// card-checkout IMAGE FILE.sdi...: checks the tracks of the content files out to a new playlist on the FAT
// card image IMAGE (in a simulated card reader), through the content library, its check-out job and the
// card plug-in. The playlist takes the first title's name. Prints each progress step and the outcome;
// exits 1 when the card refused the transfer.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content_library.h"
#include "core_factories.h"
#include "event_manager.h"
#include "tests/support/core/card_session.h"

namespace {

constexpr char kCardLetter = 'G';

// Turns a title's NAME into plain ASCII, with a question mark for each UTF-16 unit from 0x80 up.
// It never returns an empty string, so the first title settles the playlist's name for good.
std::string Name(ITitle* title)
{
    BSTR text = nullptr;
    std::string name;
    if (SUCCEEDED(title->GetMetadata("NAME", &text)) && text != nullptr)
        for (UINT i = 0; i < SysStringLen(text); ++i)
            name += static_cast<char>(text[i] < 0x80 ? text[i] : '?');
    SysFreeString(text);
    return name.empty() ? "Check-out" : name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: card-checkout IMAGE FILE.sdi...\n");
        return 2;
    }
    test_support::CardSession session;
    std::string error;
    // The card is prepared for SD-Audio only once the files are known to hold tracks for it.
    if (!session.Open(argv[1], kCardLetter, &error, false)) {
        std::fprintf(stderr, "card-checkout: %s\n", error.c_str());
        return 1;
    }
    std::vector<ITrack*> tracks;
    std::string playlistName;
    for (int i = 2; i < argc; ++i) {
        // OpenSource does not hand back the titles it adds, so they are found by the count before
        // and after: with 2 before and 3 after, only title 2 is new.
        int32_t before = 0;
        session.library->GetTitleCount(&before);
        int32_t cookie = 0;
        const std::string path = std::filesystem::absolute(argv[i]).string();
        if (session.library->OpenSource(path.c_str(), kSourceOwnFiles, 0, &cookie) != S_OK) {
            std::fprintf(stderr, "card-checkout: %s cannot be read\n", argv[i]);
            return 1;
        }
        int32_t after = 0;
        session.library->GetTitleCount(&after);
        for (int32_t t = before; t < after; ++t) {
            ITitle* title = nullptr;
            if (session.library->GetTitle(t, &title) != S_OK || title == nullptr)
                continue;
            if (playlistName.empty())
                playlistName = Name(title);
            int32_t count = 0;
            title->GetTrackCount(&count);
            // Tracks are numbered from 1 up to and including count, unlike titles, which start at
            // 0.
            for (int32_t k = 1; k <= count; ++k) {
                ITrack* track = nullptr;
                if (title->GetTrackAt(k, &track) == S_OK && track != nullptr)
                    tracks.push_back(track);
            }
        }
    }
    // This check stands before the card is prepared, so files without tracks leave the card as it
    // was.
    if (tracks.empty()) {
        std::fprintf(stderr, "card-checkout: the files hold no tracks\n");
        return 1;
    }
    PD_DeviceStatus status{};
    // The card is initialised only when its status says that it is not ready for SD-Audio; a card
    // that is ready goes straight on. A failed status query stops the run without trying to
    // initialise.
    if (session.events->GetDeviceStatus(session.device, &status) != S_OK ||
        (status.sdAudioReady == 0 && session.events->InitializeAudioCard(session.device) != S_OK)) {
        std::fprintf(stderr, "card-checkout: the card cannot be prepared for SD-Audio\n");
        return 1;
    }
    ITitle* playlist = CreateCoreObject<ITitle>(6);
    // The playlist needs its library and its name before CreateOnCard makes it on the card, and it
    // must exist there before the check-out can be given it as the target.
    playlist->Init(session.library, 3, 0, "");
    playlist->SetName(playlistName.c_str());
    if (const HRESULT made = playlist->CreateOnCard(session.device, 0); made != S_OK) {
        std::fprintf(stderr, "card-checkout: the card playlist cannot be made (%d)\n", static_cast<int>(made));
        return 1;
    }
    // The listener's list already holds events from opening the files and preparing the card. Its
    // length is taken before the job starts, so that the wait and the loop below see all of this
    // job's events and none of the earlier ones.
    const size_t from = session.listener.heard.size();
    const HRESULT started =
        session.library->StartCheckOut(playlist, tracks.data(), static_cast<int32_t>(tracks.size()));
    if (started != S_OK) {
        std::fprintf(stderr, "card-checkout: the check-out did not start (0x%08X)\n", static_cast<unsigned>(started));
        return 1;
    }
    int32_t code = 0;
    const bool ended = session.WaitForJobEnd(from, &code);
    // The progress steps are printed from the recorded events once the wait is over, not while the
    // transfer runs.
    for (size_t i = from; i < session.listener.heard.size(); ++i) {
        if (session.listener.heard[i].id == kEventProgress) {
            const auto progress = session.listener.heard[i].As<EventProgressRecord>();
            std::printf("progress\ttrack %d\t%d%%\n", progress.code, progress.value);
        }
    }
    // The check-out is closed whether or not the job ended well; the result is judged only after
    // the clean-up.
    session.library->EndCheckOut(0, 0);
    BSTR path = nullptr;
    // The path is asked for while the playlist is still held. If none is given, path stays null,
    // the loop does not run and the reference is printed empty.
    playlist->GetPackagePath(&path);
    std::string reference;
    for (UINT i = 0; path != nullptr && i < SysStringLen(path); ++i)
        reference += static_cast<char>(path[i]);
    SysFreeString(path);
    playlist->Release();
    // The code that the wait filled in is the reason printed here.
    if (!ended) {
        std::printf("refused\t%d\n", code);
        return 1;
    }
    std::printf("checked out\t%zu tracks\t%s\n", tracks.size(), reference.c_str());
    return 0;
}
