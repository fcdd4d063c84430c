// Playlists made, renamed, filled, reordered and deleted: a PC playlist is a title with a package file of
// its own in the media folder, a card playlist a title whose changes the core writes to the card.
#include <algorithm>
#include <string>
#include <vector>

#include "app/controller/editing_files.h"
#include "app/controller/held_tracks.h"
#include "app/controller/library_controller.h"
#include "app/model/item_holders.h"
#include "app/shell/name_code.h"
#include "app/shell/profile_settings.h"
#include "core/util/bstr_text.h"
#include "core_factories.h"
#include "platform/win32.h"

namespace {

// True takes a call that returns S_OK and a nonzero flag. A null title or a failed query gives
// false, so a playlist that cannot answer IsOnCard is handled as one with a file of its own.
bool PlaylistAnswers(ITitle* title, HRESULT (ITitle::*query)(int32_t*))
{
    int32_t flag = 0;
    return title != nullptr && (title->*query)(&flag) == S_OK && flag != 0;
}

int PlaylistTrackCount(ITitle* title)
{
    int32_t count = 0;
    return title != nullptr && title->GetTrackCount(&count) == S_OK ? count : 0;
}

std::string PlaylistMediaFolder()
{
    return settings::ReadText(settings::kMediaPath);
}

// A playlist's texts, put back when an edit is refused.
struct SavedPlaylistNames {
    // Copies both texts when built, so it must be made before the first SetName of an edit. It
    // keeps the bare title pointer without adding a reference, so the title has to outlive it.
    explicit SavedPlaylistNames(ITitle* title)
        : title_(title), name_(zov::TextOf(title, &ITitle::GetName)),
          reading_(zov::TextOf(title, &ITitle::GetRomanizedName))
    {
    }
    // Puts back the texts in memory and touches no file; the caller deletes whatever its edit has
    // written.
    void Restore() const
    {
        title_->SetName(name_.c_str());
        title_->SetRomanizedName(reading_.c_str());
    }

private:
    ITitle* title_;
    std::string name_;
    std::string reading_;
};

}  // namespace

// Both outputs are written together on success; when the current drive has no entry in the map
// they keep the values the caller gave them.
bool CLibraryController::CurrentCardSource(int* device, int32_t* cookie) const
{
    const CCardDriveMap::Entry* card = cardDrives_.Find(cardDrives_.CurrentDrive());
    if (card == nullptr)
        return false;
    *device = card->device;
    *cookie = card->cookie;
    return true;
}

bool CLibraryController::IsPcPlaylistName(const std::string& name)
{
    return editing_files::IsPlainFileName(name);
}

// Returns 0 when the playlist is made and 100 without a library. 1 means the file already exists,
// 2 that the title could not be created or initialised, 3 that no current card was found, 4 that
// the title did not answer the card query, 5 that the card write failed, and 6 an unusable name or
// a failed save.
int CLibraryController::CreatePlaylist(NewPlaylistInfo info)
{
    IContentLibrary* library = model_->Library();
    if (library == nullptr)
        return 100;
    const bool onCard = info.location == kCardLocation;
    std::string path;
    if (!onCard) {
        // The name becomes a file name: one that would name another folder or no file cannot be saved.
        if (!IsPcPlaylistName(info.name))
            return 6;
        // The file takes the plain name, while the title gets the coded one further down: folder
        // C:\Music and name Mix give C:\Music\Mix.sdi.
        path = PlaylistMediaFolder() + "\\" + info.name + ".sdi";
        // Whatever already has this path, a folder included, refuses the name. The cleanup after a
        // failed save relies on this check when it deletes the path.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return 1;
    }
    ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
    if (title == nullptr)
        return 2;
    if (title->Init(library, onCard ? 3 : 0, 0, nullptr) != S_OK) {
        title->Release();
        return 2;
    }
    int device = 0;
    if (onCard) {
        int32_t cookie = 0;
        if (!CurrentCardSource(&device, &cookie)) {
            title->Release();
            return 3;
        }
        title->SetSourceCookie(cookie);
    } else {
        // The cookie ties the new playlist to the media folder's source, as AddTracksToPlaylist
        // does for a playlist it has read again.
        title->SetSourceCookie(model_->MediaFolderCookie());
    }
    std::string coded;
    EncodeWideName(coded, info.name);
    title->SetName(coded.c_str());
    title->SetRomanizedName(info.reading.c_str());
    for (CTrackItem* item : info.tracks) {
        // The first null item ends the list, so {a, null, b} adds a alone.
        if (item == nullptr)
            break;
        title->AddTrack(item->GetTrack());
    }
    // The title joins the library before anything is written, so each failure branch below has to
    // take it out again.
    library->AddTitle(title);
    int result = 0;
    if (!onCard) {
        title->SetPackagePath(path.c_str());
        if (title->SavePackage(path.c_str()) != S_OK) {
            // Nothing was there before: what the failed save left goes.
            DeleteFileA(path.c_str());
            library->RemoveTitle(title);
            result = 6;
        }
    } else if (int32_t flag = 0; title->IsOnCard(&flag) != S_OK) {
        // Reached when the query itself fails; the value of the flag is not looked at.
        library->RemoveTitle(title);
        result = 4;
    } else if (title->CreateOnCardDefault(device) != S_OK) {
        library->RemoveTitle(title);
        result = 5;
    } else if (checkOutDialog_ != nullptr) {
        // An open check-out dialog takes the new card playlist; the recording dialog gets it when
        // no check-out dialog is open.
        checkOutDialog_->AddComboItem(0, -1, title);
    } else if (recordDialog_ != nullptr) {
        recordDialog_->SetCardPlaylist(title);
    }
    // The library holds its own reference while the playlist is in it.
    title->Release();
    return result;
}

// Returns 1 for a rename done and 0 for anything refused or failed. A card playlist is rewritten
// by the core under its new texts. A PC playlist is saved to a second file first, which then takes
// the place of the old one, so a failed save leaves the old file as it was.
int CLibraryController::RenamePlaylist(const CPlaylistItem& item, int location)
{
    ITitle* title = item.GetPlaylist();
    if (title == nullptr)
        return 0;
    if (location == kPcLocation) {
        if (title == model_->AllTracksPlaylist())
            return 0;
    } else if (location == kCardLocation) {
        if (title == model_->CardAllTracksPlaylist())
            return 0;
    } else {
        return 0;
    }
    const SavedPlaylistNames saved(title);
    if (location == kCardLocation) {
        title->SetName(item.GetEditedName().c_str());
        title->SetRomanizedName(item.GetEditedReading().c_str());
        if (title->UpdateOnCardDefault() == S_OK)
            return 1;
        saved.Restore();
        return 0;
    }

    const std::string oldPath = zov::TextOf(title, &ITitle::GetPackagePath);
    std::string plainName;
    // The edited name is coded, but the file name and its check need the plain text.
    DecodeWideName(plainName, item.GetEditedName());
    if (!editing_files::IsPlainFileName(plainName))
        return 0;
    const std::string folder = PlaylistMediaFolder();
    std::string newPath = folder + (folder.size() > 3 ? "\\" : "") + plainName + ".sdi";
    // The working file lies in the target's own folder because the move below, called without
    // flags, cannot cross to another volume.
    const std::string written = editing_files::MakeFileBeside(editing_files::FolderOf(newPath));
    if (written.empty())
        return 0;
    // Set before the save so that the package is written with the new texts; from here on each
    // failure has to restore the old ones.
    title->SetName(item.GetEditedName().c_str());
    title->SetRomanizedName(item.GetEditedReading().c_str());
    // Any failure of the save is 0: the window reads every nonzero result as a rename done.
    if (title->SavePackage(written.c_str()) != S_OK) {
        DeleteFileA(written.c_str());
        saved.Restore();
        return 0;
    }
    if (editing_files::SamePath(oldPath, newPath)) {
        // Only the reading (or the case of letters) changed: the file is replaced where it is.
        if (!editing_files::ReplaceKeepingCreation(written, oldPath)) {
            saved.Restore();
            return 0;
        }
        // The file stays under its old path, so that spelling is the one handed to SetPackagePath
        // at the end.
        newPath = oldPath;
    } else {
        // The new file moves in only where no file is; the old one goes after that.
        if (!MoveFileExA(written.c_str(), newPath.c_str(), 0)) {
            DeleteFileA(written.c_str());
            saved.Restore();
            return 0;
        }
        if (!DeleteFileA(oldPath.c_str())) {
            // An old file that cannot be deleted undoes the rename: the new file goes, so the
            // playlist is not left with two files.
            DeleteFileA(newPath.c_str());
            saved.Restore();
            return 0;
        }
    }
    return title->SetPackagePath(newPath.c_str()) == S_OK ? 1 : 0;
}

// Returns 1 when the playlist is gone, 4 when there is no playlist or the library does not remove
// it, 5 when its file or card package cannot be deleted, and 6 for the all-tracks list.
// RemoveTrackFromPlaylist relies on 5 meaning that the playlist still exists, and then puts its
// tracks back.
int CLibraryController::DeletePlaylist(ITitle* playlist)
{
    if (playlist == model_->AllTracksPlaylist())
        return 6;
    if (playlist == nullptr)
        return 4;
    if (!PlaylistAnswers(playlist, &ITitle::IsOnCard)) {
        // The file goes before the library entry, so a file that cannot be deleted keeps its
        // playlist listed.
        const std::string path = zov::TextOf(playlist, &ITitle::GetPackagePath);
        if (!DeleteFileA(path.c_str()))
            return 5;
    } else if (playlist->DeletePackage() != S_OK) {
        return 5;
    }
    IContentLibrary* library = model_->Library();
    return library != nullptr && library->RemoveTitle(playlist) == S_OK ? 1 : 4;
}

// Returns 0 on success and 1 on failure, the reverse of RenamePlaylist. The item's edited name and
// reading are written along with the tracks. A PC playlist is taken out of the library and opened
// again from its file, so callers must not count on the old title still being listed.
int CLibraryController::AddTracksToPlaylist(const CPlaylistItem& item, const std::vector<CTrackItem*>& tracks)
{
    ITitle* title = item.GetPlaylist();
    IContentLibrary* library = model_->Library();
    if (title == nullptr || library == nullptr)
        return 1;
    // The list as it was before the additions; both failure branches refill from it.
    CHeldTracks before;
    HoldTracksOf(title, before);
    for (CTrackItem* track : tracks)
        if (track != nullptr)
            title->AddTrack(track->GetTrack());
    title->SetName(item.GetEditedName().c_str());
    title->SetRomanizedName(item.GetEditedReading().c_str());
    if (PlaylistAnswers(title, &ITitle::IsOnCard)) {
        if (title->UpdateOnCardDefault() == S_OK)
            return 0;
        // The card kept its list (a write-protected card refuses the write): so does the playlist.
        RefillTracks(title, before);
        return 1;
    }
    const std::string path = zov::TextOf(title, &ITitle::GetPackagePath);
    int result = 0;
    if (title->SavePackage(path.c_str()) != S_OK) {
        // Taking the playlist back to its old tracks keeps a track that was there twice where it was.
        RefillTracks(title, before);
        // Writes the old list over whatever the failed save left. The result stays 1 whether or
        // not this second save succeeds.
        title->SavePackage(path.c_str());
        result = 1;
    }
    // The playlist is read again from its file.
    const bool wasCurrent = model_->GetCurrentPlaylist() == title;
    // After this the work goes on with the path and the item's name; the removed title is not used
    // again.
    library->RemoveTitle(title);
    int32_t cookie = 0;
    library->OpenSource(path.c_str(), kSourceOwnFiles, 0, &cookie);
    ITitle* reloaded = nullptr;
    // OpenSource gives back a cookie and no title, so the new title is looked up by its coded
    // name.
    FindPlaylistByName(item.GetEditedName(), &reloaded);
    if (reloaded != nullptr) {
        reloaded->SetSourceCookie(model_->MediaFolderCookie());
        // The library forgets a removed current playlist: the new one takes its place.
        if (wasCurrent)
            model_->SetCurrentPlaylist(reloaded, repeatMode_);
    }
    return result;
}

// Appends to the tracks the playlist already has; MoveTracks empties it first to get a full
// rewrite. The return value is 0 on each path, so it tells nothing about the write.
int CLibraryController::SavePlaylistTracks(ITitle* playlist, const std::vector<ITrack*>& tracks)
{
    if (playlist == nullptr)
        return 0;
    for (ITrack* track : tracks)
        playlist->AddTrack(track);
    if (PlaylistAnswers(playlist, &ITitle::IsOnCard))
        playlist->UpdateOnCardDefault();
    else
        playlist->SavePackage(zov::TextOf(playlist, &ITitle::GetPackagePath).c_str());
    return 0;
}

// Gives the first match in library order, or null. CD lists, card playlists and read-only titles
// are passed over, so a card playlist of the same name is not returned. No reference is added here
// for the caller.
void CLibraryController::FindPlaylistByName(const std::string& codedName, ITitle** out)
{
    if (out == nullptr)
        return;
    *out = nullptr;
    CItemEnumerator titles;
    titles.AttachLibrary(model_->Library());
    for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
        if (PlaylistAnswers(title, &ITitle::IsKind1) || PlaylistAnswers(title, &ITitle::IsOnCard) ||
            !PlaylistAnswers(title, &ITitle::IsWritable))
            continue;
        if (zov::TextOf(title, &ITitle::GetName) == codedName) {
            *out = title;
            return;
        }
    }
}

// Rows count from 0, and the selected tracks go right behind row target; a target of -1 puts them
// first. With rows A B C D E, selection {1} and target 3, before is A C D, moved is B and after is
// E, giving A C D B E. Returns 1 after a move and 0 when nothing was done.
int CLibraryController::MoveTracks(int target, const std::vector<int>& selected)
{
    if (selected.empty() || target == selected.front())
        return 0;
    ITitle* playlist = model_->GetCurrentPlaylist();
    int32_t count = 0;
    if (playlist == nullptr || playlist->GetTrackCount(&count) != S_OK)
        return 0;
    // List order is the fallback; otherwise this keeps the user's mode, which is set back once the
    // new order is saved.
    int32_t playMode = kListOrderPlayMode;
    playlist->GetPlayMode(&playMode);
    playlist->SetPlayMode(kListOrderPlayMode, kApplyPlayMode, kShuffleCurrentFirst);

    const CPlayQueue& queue = model_->Queue();
    const auto isSelected = [&](int row) { return std::find(selected.begin(), selected.end(), row) != selected.end(); };
    std::vector<ITrack*> moved;
    // The moved tracks keep the order of the selection. The queue counts its entries from 1, hence
    // row + 1.
    for (int row : selected)
        if (ITrack* track = queue.TrackAt(row + 1))
            moved.push_back(track);
    std::vector<ITrack*> before;
    for (int row = 0; row <= target && row < count; ++row)
        if (!isSelected(row))
            if (ITrack* track = queue.TrackAt(row + 1))
                before.push_back(track);
    std::vector<ITrack*> after;
    for (int row = target + 1; row < count; ++row)
        if (!isSelected(row))
            if (ITrack* track = queue.TrackAt(row + 1))
                after.push_back(track);
    // Tracks whose content is away are in the playlist but not in the queue's rows: they stay, at the end.
    CHeldTracks order;
    for (const std::vector<ITrack*>* part : {&before, &moved, &after})
        for (ITrack* track : *part)
            order.Add(track);
    CHeldTracks listed;
    HoldTracksOf(playlist, listed);
    for (ITrack* track : listed.Tracks())
        if (track != nullptr && std::find(queue.Tracks().begin(), queue.Tracks().end(), track) == queue.Tracks().end())
            order.Add(track);

    // The new order has to be complete by now, since it was partly read from the playlist being
    // emptied here.
    playlist->RemoveAllTracks();
    SavePlaylistTracks(playlist, order.Tracks());
    // The position, counted from 1, of the first moved track: three tracks before it give 4.
    const int entry = static_cast<int>(before.size()) + 1;
    model_->SetCurrentIndex(entry);
    playlist->SetPlayMode(playMode, kApplyPlayMode, kShuffleCurrentFirst);
    // The queue's rows follow the new order.
    model_->Queue().Load(playlist, entry);
    return 1;
}

// Works in two passes: files and card packages are deleted during the walk, and the titles leave
// the library after it, so the list does not change under the enumerator.
void CLibraryController::DeleteEmptyPlaylists(int location)
{
    IContentLibrary* library = model_->Library();
    if (library == nullptr || (location != kPcLocation && location != kCardLocation))
        return;
    std::vector<ITitle*> deleted;
    CItemEnumerator titles;
    titles.AttachLibrary(library);
    for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
        const bool onCard = PlaylistAnswers(title, &ITitle::IsOnCard);
        if (!PlaylistAnswers(title, &ITitle::IsWritable) || PlaylistTrackCount(title) != 0)
            continue;
        if (location == kPcLocation) {
            if (onCard || PlaylistAnswers(title, &ITitle::IsKind1) || title == model_->AllTracksPlaylist())
                continue;
            // A title whose file could not be deleted is not collected and so stays in the
            // library.
            if (DeleteFileA(zov::TextOf(title, &ITitle::GetPackagePath).c_str()))
                deleted.push_back(title);
        } else if (onCard && title != model_->CardAllTracksPlaylist() && title->DeletePackage() == S_OK) {
            deleted.push_back(title);
        }
    }
    titles.Release();
    for (ITitle* title : deleted)
        library->RemoveTitle(title);
}
