// Tracks taken out of a playlist or out of the whole library, and a track's edited texts written into
// every file that holds it.
#include <algorithm>
#include <string>
#include <vector>

#include "app/controller/editing_files.h"
#include "app/controller/held_tracks.h"
#include "app/controller/library_controller.h"
#include "app/model/item_holders.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "plugins/drumlin/kept_packages.h"
#include "platform/win32.h"

namespace {

bool TrackEditAnswers(ITitle* title, HRESULT (ITitle::*query)(int32_t*))
{
    int32_t flag = 0;
    return title != nullptr && (title->*query)(&flag) == S_OK && flag != 0;
}

int TrackEditCount(ITitle* title)
{
    int32_t count = 0;
    return title != nullptr && title->GetTrackCount(&count) == S_OK ? count : 0;
}

std::vector<ITitle*> EditedLibraryTitles(IContentLibrary* library)
{
    std::vector<ITitle*> titles;
    CItemEnumerator walk;
    walk.AttachLibrary(library);
    for (ITitle* title = walk.NextTitle(); title != nullptr; title = walk.NextTitle())
        titles.push_back(title);
    return titles;
}

// A playlist that is written to a file of its own, as opposed to the card or the all-tracks list.
HRESULT SaveEditedOwnPackage(ITitle* title)
{
    return title->SavePackage(zov::TextOf(title, &ITitle::GetPackagePath).c_str());
}

}  // namespace

int CLibraryController::DeleteTrack(ITrack* track)
{
    IContentLibrary* library = model_->Library();
    if (library == nullptr)
        return 100;
    ITitle* current = nullptr;
    if (library->GetCurrentTitle(&current) != S_OK)
        return 101;
    if (current == nullptr)
        return 0;
    ITitle* allTracks = model_->AllTracksPlaylist();
    if (current != allTracks) {
        int deleted = 0;
        if (!RemoveTrackFromPlaylist(current, track, &deleted))
            return 3;
        return deleted ? 8 : 0;
    }
    if (!DeleteTrackFromLibrary(track))
        return 2;
    if (TrackEditCount(model_->AllTracksPlaylist()) == 0) {
        RebuildAllTracksList();
        return 10;
    }
    return 0;
}

int CLibraryController::RemoveTrackFromPlaylist(ITitle* playlist, ITrack* track, int* playlistDeleted)
{
    if (playlist == nullptr)
        return 0;
    CHeldTracks before;
    HoldTracksOf(playlist, before);
    if (playlist->RemoveTrack(track) != S_OK)
        return 0;
    if (TrackEditCount(playlist) > 0) {
        // A card playlist is written to the card, not to a file.
        const bool saved = TrackEditAnswers(playlist, &ITitle::IsOnCard) ? playlist->UpdateOnCardDefault() == S_OK
                                                                          : SaveEditedOwnPackage(playlist) == S_OK;
        if (!saved)
            RefillTracks(playlist, before);
        return saved ? 1 : 0;
    }
    const int deleted = DeletePlaylist(playlist);
    if (deleted != 1) {
        if (deleted == 5)  // its file stays, and so does the track
            RefillTracks(playlist, before);
        return 0;
    }
    if (playlistDeleted != nullptr)
        *playlistDeleted = 1;
    return 1;
}

int CLibraryController::DeleteTrackFromLibrary(ITrack* track)
{
    IContentLibrary* library = model_->Library();
    if (library == nullptr || track == nullptr)
        return 0;
    const std::string cel = zov::TextOf(track, &ITrack::GetAudioCel);
    int32_t contentType = 0;
    const bool downloaded = track->GetContentType(&contentType) == S_OK && contentType == CTrackItem::kDownloaded;
    // Only the download source names a track's package: the file the library took it in from.
    const std::string package = zov::TextOf(track, &ITrack::GetPackagePath);
    ITitle* current = model_->GetCurrentPlaylist();
    ITitle* allTracks = model_->AllTracksPlaylist();
    bool currentTrackDeleted = false;
    std::vector<ITitle*> emptied;

    // The playlists are rewritten first and the track's files deleted only when every one of them was:
    // a failure leaves the files that playlists still name.
    std::vector<ITitle*> titles = EditedLibraryTitles(library);
    std::stable_partition(titles.begin(), titles.end(), [&](ITitle* title) { return title != allTracks; });
    for (ITitle* title : titles) {
        CHeldTracks before;
        if (title != allTracks)
            HoldTracksOf(title, before);
        bool removed = false;
        ITrack* found = nullptr;
        while (title->FindTrackByAudioCel(cel.c_str(), &found) == S_OK && found != nullptr) {
            if (downloaded) {
                ITrack* currentTrack = nullptr;
                if (title == current && title->GetCurrentTrack(&currentTrack) == S_OK && currentTrack == found)
                    currentTrackDeleted = true;
            } else if (title == allTracks) {
                found->DeleteContent(0);
            }
            if (title->RemoveTrack(found) != S_OK)
                break;
            removed = true;
            found = nullptr;
        }
        if (!removed || title == allTracks || !TrackEditAnswers(title, &ITitle::IsWritable))
            continue;
        // A playlist whose file keeps the track keeps it in memory too.
        if (TrackEditCount(title) > 0) {
            if (SaveEditedOwnPackage(title) != S_OK) {
                RefillTracks(title, before);
                return 0;
            }
        } else {
            if (title->DeletePackage() != S_OK) {
                RefillTracks(title, before);
                return 0;
            }
            emptied.push_back(title);
        }
    }
    for (ITitle* title : emptied) {
        const bool wasCurrent = title == current;
        const bool hasTracks = TrackEditCount(title) > 0;
        library->RemoveTitle(title);
        if (currentTrackDeleted && wasCurrent) {
            if (hasTracks)
                title->SetCurrentPosition(1);
            else
                model_->SetCurrentPlaylist(allTracks, 0);
        }
    }
    if (currentTrackDeleted && current == allTracks && TrackEditCount(allTracks) == 0) {
        RebuildAllTracksList();
        model_->SetCurrentPlaylist(model_->AllTracksPlaylist(), 0);
    }
    // A download deleted from the library is not taken in again at the next start.
    if (!package.empty())
        drumlin::ForgetPackage(package);
    return 1;
}

int CLibraryController::SaveTrackInfo(const CTrackItem& item)
{
    IContentLibrary* library = model_->Library();
    ITrack* edited = item.GetTrack();
    if (library == nullptr || edited == nullptr)
        return 0;
    const std::string cel = zov::TextOf(edited, &ITrack::GetAudioCel);
    ITitle* current = model_->GetCurrentPlaylist();
    ITitle* allTracks = model_->AllTracksPlaylist();
    const int entry = GetCurrentTrackNumber();
    int32_t playMode = kListOrderPlayMode;
    if (current != nullptr) {
        current->GetPlayMode(&playMode);
        current->SetPlayMode(kListOrderPlayMode, kApplyPlayMode, kShuffleCurrentFirst);
    }
    const std::string artist = item.GetEditedArtist();
    const std::string name = item.GetEditedName();
    const std::string artistReading = item.GetEditedArtistReading();
    const std::string nameReading = item.GetEditedReading();

    int result = 1;
    std::vector<ITitle*> contentTitles;
    std::vector<std::string> contentPaths;
    for (ITitle* title : EditedLibraryTitles(library)) {
        CHeldTracks copy;
        HoldTracksOf(title, copy);
        size_t removed = 0;
        ITrack* found = nullptr;
        while (title->FindTrackByAudioCel(cel.c_str(), &found) == S_OK && found != nullptr) {
            int32_t position = 0;
            if (title->GetPositionOfTrack(found, &position) != S_OK || position < 1)
                break;
            found->SetArtist(artist.c_str());
            found->SetName(name.c_str());
            found->SetRomanizedArtist(artistReading.c_str());
            found->SetRomanizedName(nameReading.c_str());
            const size_t at = removed + static_cast<size_t>(position) - 1;
            if (at < copy.size())
                copy.Replace(at, found);
            title->RemoveTrack(found);
            ++removed;
            found = nullptr;
        }
        if (removed == 0)
            continue;
        // Taken out and put back in their order, so that each playlist keeps its order.
        RefillTracks(title, copy);
        if (TrackEditAnswers(title, &ITitle::IsWritable)) {
            if (title != allTracks && !TrackEditAnswers(title, &ITitle::IsOnCard))
                SaveEditedOwnPackage(title);
            continue;
        }
        // The track's own content file: the package writer writes it beside itself, flushes it and moves it
        // into place in one step, so a failure at any step leaves the old file; only its creation time is
        // put back.
        std::string path;
        zov::ResolvePackUrlPath(path, cel, model_->EventManager());
        FILETIME created{};
        const bool haveCreated = !path.empty() && editing_files::ReadCreationTime(path, &created);
        if (path.empty() || title->WriteTrackPackage(path.c_str()) != S_OK) {
            result = 0;
            break;
        }
        if (haveCreated)
            editing_files::SetCreationTime(path, created);
        contentTitles.push_back(title);
        contentPaths.push_back(path);
    }

    // The rewritten content files are read again.
    bool currentGone = false;
    for (ITitle* title : contentTitles) {
        currentGone = currentGone || title == current;
        library->RemoveTitle(title);
    }
    for (const std::string& path : contentPaths) {
        int32_t cookie = 0;
        if (library->OpenSource(path.c_str(), kSourceOwnFiles, 0, &cookie) != S_OK)
            continue;
        int32_t titles = 0;
        ITitle* added = nullptr;
        if (library->GetTitleCount(&titles) == S_OK && titles > 0 && library->GetTitle(titles - 1, &added) == S_OK &&
            added != nullptr)
            added->SetSourceCookie(model_->MediaFolderCookie());
    }
    if (current != nullptr && !currentGone) {
        SetCurrentTrack(1, entry, 0);
        current->SetPlayMode(playMode, kApplyPlayMode, kShuffleCurrentFirst);
        model_->Queue().BuildOrder(current, entry);
        SetCurrentTrack(0, entry, 0);
    }
    return result;
}
