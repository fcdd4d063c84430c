// The program's holder of the content library core's objects: the event manager and the content
// library, the content sources (downloaded packages, the media folder, the audio CD, memory cards), the
// all-tracks playlist, the current playlist with its play queue, and the playlist of the previous run.
// Everything runs on the GUI thread.
#pragma once

#include <memory>
#include <string>

#include "app/model/cd_drives.h"
#include "app/model/play_queue.h"
#include "content_library.h"
#include "event_manager.h"

class CLibraryModel {
public:
    // Results of Open and CreateLibraryObjects.
    enum OpenResult { kAllOpened = 0, kMediaFolderFailed = 1, kNoAudioCd = 2, kLibraryFailed = 3 };

    CLibraryModel() = default;
    virtual ~CLibraryModel();
    CLibraryModel(const CLibraryModel&) = delete;
    CLibraryModel& operator=(const CLibraryModel&) = delete;

    int Open();
    int CreateLibraryObjects();
    void Close();

    bool OpenDownloadSource();
    bool OpenMediaFolder();
    bool OpenDefaultCdDrive(bool select);
    bool OpenCdDrive(char letter, bool select);
    bool OpenCardSource(int param, int* cookie, bool select);
    bool BuildAllTracksList();
    void CloseMediaFolder();
    void CloseDownloadSource();
    bool CloseCdSource();
    bool CloseCardSource(int cookie);
    void ResetCdDriveManager();

    ITitle* GetCurrentPlaylist() const;
    ITrack* GetCurrentTrack() const;
    bool SetCurrentIndex(int position);
    bool SetCurrentPlaylist(ITitle* playlist, int repeatMode);

    IEventManager* EventManager() const { return eventManager_; }
    IContentLibrary* Library() const { return library_; }
    ITitle* AllTracksPlaylist() const { return allTracks_; }
    ITitle* CardAllTracksPlaylist() const { return cardAllTracks_; }
    const std::string& MediaFolder() const { return mediaFolder_; }
    int32_t MediaFolderCookie() const { return mediaCookie_; }
    int32_t DownloadCookie() const { return downloadCookie_; }
    CPlayQueue& Queue() { return queue_; }
    bool HasCdDriveManager() const { return cdDrives_ != nullptr; }
    // The CD drive look-up made by the last CD open (null after a reset); shared by its holders.
    std::shared_ptr<CCdDriveLookup> CdDrives() const { return cdDrives_; }

private:
    std::string mediaFolder_;
    int32_t mediaCookie_ = 0;
    int32_t downloadCookie_ = 0;
    int32_t cdCookie_ = 0;
    CPlayQueue queue_;
    IEventManager* eventManager_ = nullptr;
    IContentLibrary* library_ = nullptr;
    ITitle* allTracks_ = nullptr;
    ITitle* cardAllTracks_ = nullptr;  // no reference of its own
    std::shared_ptr<CCdDriveLookup> cdDrives_;
};

namespace model {

inline constexpr char kAllTracksName[] = "\x83\x66\x83\x74\x83\x48\x83\x8B\x83\x67\x83\x76\x83\x8C\x83\x43"
                                         "\x83\x8A\x83\x58\x83\x67";  // the default playlist's name
inline constexpr char kAllTracksCode[] = "0000-0000-0000";

// The folder under which the default media folder is made: the user's home folder in the layer's
// form (the counterpart of the system folder's drive).
std::string DefaultMediaRoot();

}  // namespace model
