/*
 * Opens the content library, feeds it its sources and keeps the current playlist and the play
 * queue in step. Open closes what was held, creates the event manager, the library and the sources
 * in that order, then picks the playlist to start with. The all-tracks list is built once the
 * media folder is open, and is the fallback when the current disc or card list goes away. Playlist
 * changes go through SetCurrentPlaylist, which also reloads the queue. Closing a source needs the
 * library, so Close shuts the sources before it releases the objects.
 */
#include "app/model/library_model.h"

#include <cstdlib>
#include <cstdio>
#include <unordered_map>

#include "app/model/item_holders.h"
#include "app/model/track_item.h"
#include "app/shell/profile_settings.h"
#include "core_factories.h"
#include "platform/drives/paths.h"
#include "platform/files/files.h"

namespace {

// A yes-or-no query of a title: true only when the call succeeds and answers non-zero.
bool Asks(ITitle* title, HRESULT (ITitle::*query)(int32_t*))
{
    int32_t flag = 0;
    return title != nullptr && (title->*query)(&flag) == S_OK && flag != 0;
}

bool IsCdList(ITitle* title)
{
    return Asks(title, &ITitle::IsKind1);
}

bool IsCardList(ITitle* title)
{
    return Asks(title, &ITitle::IsOnCard);
}

// Each track's first source title (the titles read from a source are not writable), as the library's
// FindSourceTitleOfTrack answers it, for every track at once: asked a track at a time, a media folder of
// thousands of titles took a walk over all of them for each of its tracks.
std::unordered_map<ITrack*, ITitle*> SourceTitlesOfTracks(IContentLibrary& library)
{
    std::unordered_map<ITrack*, ITitle*> sources;
    int32_t titles = 0;
    library.GetTitleCount(&titles);
    for (int32_t t = 0; t < titles; ++t) {
        ITitle* title = nullptr;
        int32_t writable = 0;
        if (library.GetTitle(t, &title) != S_OK || title == nullptr || title->IsWritable(&writable) != S_OK ||
            writable != 0)
            continue;
        int32_t count = 0;
        title->GetTrackCount(&count);
        for (int32_t i = 1; i <= count; ++i) {
            ITrack* track = nullptr;
            // try_emplace keeps an entry that is already there, so a track found in titles 2 and 5
            // stays with title 2.
            if (title->GetTrackAt(i, &track) == S_OK && track != nullptr)
                sources.try_emplace(track, title);
        }
    }
    return sources;
}

std::string NameOf(ITitle* title)
{
    BSTR name = nullptr;
    title->GetName(&name);
    return TakeText(name);
}

}  // namespace

namespace model {

std::string DefaultMediaRoot()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return platform::paths::HostPathToWindows(home);
}

}  // namespace model

CLibraryModel::~CLibraryModel()
{
    Close();
    cdDrives_.reset();
}

int CLibraryModel::Open()
{
    Close();
    const int code = CreateLibraryObjects();
    // 3 also stands for a failed media folder without an audio CD (1 | 2): only missing objects stop here.
    if (library_ == nullptr)
        return code;
    const std::string name = settings::ReadText(settings::kLastPlaylist);
    ITitle* playlist = nullptr;
    if (!name.empty() && library_ != nullptr && library_->FindTitleByName(name.c_str(), &playlist) != S_OK)
        playlist = nullptr;
    // Asks answers false for null too, so an empty name, an unknown playlist and a read-only one
    // all fall back to the all-tracks list.
    if (!Asks(playlist, &ITitle::IsWritable))
        playlist = allTracks_;
    // When the media folder failed there may be no all-tracks list. A null is refused here, and a
    // disc list selected while the sources were opening then stays current.
    SetCurrentPlaylist(playlist, 0);
    SetCurrentIndex(1);
    return code;
}

int CLibraryModel::CreateLibraryObjects()
{
    eventManager_ = CreateCoreObject<IEventManager>(kCoreEventManager);
    if (eventManager_ == nullptr)
        return kLibraryFailed;
    eventManager_->Create();
    library_ = CreateCoreObject<IContentLibrary>(kCoreContentLibrary);
    if (library_ == nullptr)
        return kLibraryFailed;
    library_->SetEventManager(eventManager_);
    OpenDownloadSource();
    // The two failures combine as bits: a failed folder alone gives 1, a missing disc alone gives
    // 2. The result of the download source is not reported.
    int code = OpenMediaFolder() ? kAllOpened : kMediaFolderFailed;
    if (!OpenDefaultCdDrive(true))
        code |= kNoAudioCd;
    return code;
}

bool CLibraryModel::OpenDownloadSource()
{
    return library_ != nullptr && library_->OpenSource(nullptr, kSourceDownloads, 0, &downloadCookie_) == S_OK;
}

bool CLibraryModel::OpenMediaFolder()
{
    mediaFolder_ = settings::ReadText(settings::kMediaPath);
    if (mediaFolder_.empty()) {
        const std::string root = model::DefaultMediaRoot();
        if (!root.empty()) {
            // CreateDirectoryA makes one level at a time, so the parent folder has to come first.
            const std::string data = root + "\\Tavo_Data";
            CreateDirectoryA(data.c_str(), nullptr);  // an existing folder is fine
            mediaFolder_ = data + "\\OrvellaV2";
            CreateDirectoryA(mediaFolder_.c_str(), nullptr);
            settings::WriteText(settings::kMediaPath, mediaFolder_.c_str());
        }
    }
    if (library_ == nullptr || mediaFolder_.empty() ||
        library_->OpenSource(mediaFolder_.c_str(), kSourceOwnFiles, 0, &mediaCookie_) != S_OK)
        return false;
    // The source must be open by now, because the list is filled from the titles the library holds
    // at this moment.
    BuildAllTracksList();
    return true;
}

bool CLibraryModel::OpenDefaultCdDrive(bool select)
{
    return OpenCdDrive(FindCdDriveLetter(), select);
}

bool CLibraryModel::OpenCdDrive(char letter, bool select)
{
    if (letter == 0)
        return false;
    if (cdDrives_ == nullptr)
        cdDrives_ = MakeCdDriveLookup();
    // The drive counts as holding an audio CD when the look-up finds it and lists track number 1
    // among its audio tracks.
    std::vector<int> audioTracks;
    bool audioCd = false;
    if (cdDrives_ != nullptr && cdDrives_->FindDriveByLetter(letter, &audioTracks))
        for (int number : audioTracks)
            audioCd = audioCd || number == 1;
    if (!audioCd) {
        // Dropped so that the next call makes a new look-up instead of asking this one again.
        cdDrives_.reset();
        return false;
    }
    if (library_ == nullptr)
        return true;
    const char root[] = {letter, ':', '\\', '\0'};
    library_->OpenSource(root, kSourceAudioCd, 0, &cdCookie_);
    if (select) {
        char name[32];
        // For the letter D the root is "D:\" and the wanted name "CD Audio [D:]". The name tells
        // this drive's list from that of another disc.
        std::snprintf(name, sizeof name, "CD Audio [%c:]", letter);
        CItemEnumerator titles;
        titles.AttachLibrary(library_);
        while (ITitle* title = titles.NextTitle()) {
            if (IsCdList(title) && NameOf(title) == name) {
                SetCurrentPlaylist(title, 0);
                SetCurrentIndex(1);
                break;
            }
        }
    }
    return true;
}

bool CLibraryModel::OpenCardSource(int param, int* cookie, bool select)
{
    int32_t opened = 0;
    if (library_ == nullptr || library_->OpenSource("", kSourceCard, param, &opened) != S_OK)
        return false;
    // The model does not store a card's cookie; the caller keeps it and hands it to
    // CloseCardSource.
    if (cookie != nullptr)
        *cookie = opened;
    CItemEnumerator titles;
    titles.AttachLibrary(library_);
    while (ITitle* title = titles.NextTitle()) {
        if (IsCardList(title)) {
            // The first card list that the library enumerates is taken, and the pointer is
            // borrowed.
            cardAllTracks_ = title;
            if (select) {
                SetCurrentPlaylist(title, 0);
                SetCurrentIndex(1);
            }
            break;
        }
    }
    return true;
}

bool CLibraryModel::BuildAllTracksList()
{
    if (allTracks_ != nullptr) {
        // The old list leaves the library while our own reference still keeps it alive.
        if (library_ != nullptr)
            library_->RemoveTitle(allTracks_);
        allTracks_->Release();
        allTracks_ = nullptr;
    }
    ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
    if (title == nullptr)
        return true;
    title->Init(library_, 0, 0, nullptr);
    title->SetName(model::kAllTracksName);
    title->SetUpc(model::kAllTracksCode);
    IEnumTracks* tracks = nullptr;
    if (library_ != nullptr && library_->CreateTrackEnumerator(&tracks) == S_OK && tracks != nullptr) {
        const std::unordered_map<ITrack*, ITitle*> sources = SourceTitlesOfTracks(*library_);
        ITrack* track = nullptr;
        uint32_t fetched = 0;
        while (tracks->Next(1, &track, &fetched) == S_OK && fetched == 1) {
            // Only the library's own tracks: a disc or a card read at the time has read-only lists
            // of its own, which the core counts as source titles too.
            const auto source = sources.find(track);
            // A track without any source title is left out as well.
            if (source != sources.end() && !IsCdList(source->second) && !IsCardList(source->second))
                title->AddTrack(track);
        }
        tracks->Release();
    }
    if (library_ != nullptr)
        library_->AddTitle(title);
    allTracks_ = title;
    return true;
}

void CLibraryModel::Close()
{
    // The disc goes first: closing it may move the current playlist to the all-tracks list, which
    // must still be held then. All three closers use library_, so the releases come after them.
    CloseCdSource();
    CloseMediaFolder();
    CloseDownloadSource();
    ReleaseInterface(&allTracks_);
    ReleaseInterface(&library_);
    ReleaseInterface(&eventManager_);
    // ReleaseInterface leaves the pointers as they are. Clearing them lets a second Close, such as
    // the one from the destructor, find nothing to release.
    allTracks_ = nullptr;
    cardAllTracks_ = nullptr;
    library_ = nullptr;
    eventManager_ = nullptr;
    // The queue's track pointers hold no references, so they are dropped together with the
    // library.
    queue_.Load(nullptr, -1);
}

void CLibraryModel::CloseMediaFolder()
{
    // Cookie 0 stands for no open source; clearing it below keeps a second call from closing the
    // same source again.
    if (mediaCookie_ != 0 && library_ != nullptr)
        library_->CloseSource(mediaCookie_);
    mediaCookie_ = 0;
}

void CLibraryModel::CloseDownloadSource()
{
    if (downloadCookie_ != 0 && library_ != nullptr)
        library_->CloseSource(downloadCookie_);
    downloadCookie_ = 0;
}

bool CLibraryModel::CloseCdSource()
{
    if (cdCookie_ == 0)
        return true;
    if (library_ == nullptr)
        return false;
    ITitle* current = GetCurrentPlaylist();
    // Switching to the all-tracks list also reloads the queue, which drops its borrowed pointers
    // to the disc's tracks before their source closes.
    if (current == nullptr || IsCdList(current))
        SetCurrentPlaylist(allTracks_, 0);
    library_->CloseSource(cdCookie_);
    cdCookie_ = 0;
    return true;
}

bool CLibraryModel::CloseCardSource(int cookie)
{
    if (library_ == nullptr || cookie == 0)
        return false;
    ITitle* current = GetCurrentPlaylist();
    if (current == nullptr || IsCardList(current))
        SetCurrentPlaylist(allTracks_, 0);
    // Forgotten whatever CloseSource answers, since the list belongs to the card that is going
    // away.
    cardAllTracks_ = nullptr;
    return library_->CloseSource(cookie) == S_OK;
}

void CLibraryModel::ResetCdDriveManager()
{
    // Holders that got the look-up through CdDrives keep it alive; the next OpenCdDrive makes a
    // new one.
    cdDrives_.reset();
}

ITitle* CLibraryModel::GetCurrentPlaylist() const
{
    ITitle* current = nullptr;
    if (library_ == nullptr || library_->GetCurrentTitle(&current) != S_OK)
        return nullptr;
    return current;
}

ITrack* CLibraryModel::GetCurrentTrack() const
{
    ITitle* playlist = GetCurrentPlaylist();
    ITrack* track = nullptr;
    if (playlist == nullptr || playlist->GetCurrentTrack(&track) != S_OK)
        return nullptr;
    return track;
}

bool CLibraryModel::SetCurrentIndex(int position)
{
    ITitle* playlist = GetCurrentPlaylist();
    return playlist != nullptr && playlist->SetCurrentPosition(position) == S_OK;
}

bool CLibraryModel::SetCurrentPlaylist(ITitle* playlist, int repeatMode)
{
    if (playlist == nullptr || library_ == nullptr)
        return false;
    // The playlist being left goes back to list order without repeating, so a shuffle or repeat
    // does not stay on it.
    if (ITitle* previous = GetCurrentPlaylist())
        previous->SetPlayMode(kListOrderPlayMode, kApplyPlayMode, kShuffleCurrentFirst);
    if (library_->SetCurrentTitle(playlist) != S_OK)
        return false;
    // The shuffle puts the current track in front, so position 1 is made current before the mode
    // is set. The second call then selects position 1 of the resulting play order.
    SetCurrentIndex(1);
    playlist->SetPlayMode(PlayModeOfPlaylist(playlist, repeatMode), kApplyPlayMode, kShuffleCurrentFirst);
    SetCurrentIndex(1);
    // With -1 the queue keeps the track just made current instead of choosing a start entry. This
    // must follow the mode change, because the order is built from the playlist's mode.
    queue_.Load(playlist, -1);
    return true;
}
