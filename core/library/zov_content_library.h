// The content library: every title the program knows, filled source by source by the content
// plug-ins; the current title and track; the name registry of running stream operations; the one job
// (file import or card check-out) it holds.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "content_library.h"
#include "core/library/library_jobs.h"
#include "core/library/name_registry.h"

namespace zov {

class CZovContentLibrary final : public CZovObject<IContentLibrary> {
public:
    CZovContentLibrary() = default;

    HRESULT OpenSource(const char* path, int32_t kind, int32_t param, int32_t* cookie) override;
    HRESULT CloseSource(int32_t cookie) override;
    HRESULT SetEventManager(IEventManager* eventManager) override;
    HRESULT GetEventManager(IEventManager** out) override;

    HRESULT AddTitle(ITitle* title) override;
    HRESULT CreateTitleEnumerator(IEnumTitles** out) override;
    HRESULT FindTitleByName(const char* name, ITitle** out) override;
    HRESULT GetTitle(int32_t index, ITitle** out) override;
    HRESULT RemoveTitle(ITitle* title) override;
    HRESULT RemoveAllTitles() override;
    HRESULT GetTitleCount(int32_t* out) override;
    HRESULT SetCurrentTitle(ITitle* title) override;
    HRESULT GetCurrentTitle(ITitle** out) override;
    HRESULT SetCurrentTrack(ITrack* track) override;
    HRESULT GetCurrentTrack(ITrack** out) override;
    HRESULT CreateTrackEnumerator(IEnumTracks** out) override;
    HRESULT FindSourceTitleOfTrack(ITrack* track, ITitle** out) override;
    HRESULT FindTitleOfTrack(ITrack* track, ITitle** out) override;
    HRESULT FindTrackByPath(const char* path, ITrack** out) override;
    HRESULT FindName(const char* name, intptr_t* value) override;
    HRESULT FindTrackByIsrc(const char* isrc, ITrack** out) override;
    HRESULT ImportFile(const char* folder, const char* sourcePath, int32_t mode, const char* name,
                       const char* romanizedName, const char* artist, const char* romanizedArtist, void* extraFiles,
                       BSTR* fileName, int32_t progressCode, int32_t withDescription, const int32_t* bitRate) override;
    HRESULT ImportFileShort(const char* folder, const char* sourcePath, int32_t mode, const char* name,
                            const char* artist, void* extraFiles, BSTR* fileName, int32_t progressCode,
                            int32_t withDescription, const int32_t* bitRate) override;
    HRESULT FinishImport() override;
    HRESULT CloseImport() override;
    HRESULT FinishWaveImport() override;
    HRESULT CloseWaveImport() override;
    HRESULT StartCheckOut(ITitle* title, ITrack** tracks, int32_t count) override;
    HRESULT EndCheckOut(int32_t unused1, int32_t unused2) override;
    HRESULT EndCheckOutNoWait(int32_t unused1, int32_t unused2) override;
    HRESULT RegisterName(intptr_t value, const char* name) override;
    HRESULT UnregisterName(intptr_t value, const char* name) override;

private:
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    using SourceFile = std::unique_ptr<FILE, FileCloser>;

    ~CZovContentLibrary() override;

    // Removes the entry at `index` and releases it; the current title is cleared first when it is that title.
    void RemoveTitleAt(size_t index);
    void SetCurrentTrackHeld(ITrack* track);
    // The event manager names no library once this one leaves it (replaced or destroyed).
    void LeaveEventManager();
    // The player is playing or paused, or a job is already held.
    bool IsBusyForJob() const;
    HRESULT StartImport(std::unique_ptr<ImportJob> job, SourceFile source, const char* folder, BSTR* fileName,
                        const char* name, const char* romanizedName, const char* artist,
                        const char* romanizedArtist, void* extraFiles, int32_t progressCode, int32_t contentType,
                        int32_t withDescription);
    // Ends the held job: its stop hook when asked, its finish, then deletes it.
    void EndJob(bool stop);

    std::vector<ITitle*> titles_;  // one reference each; duplicates allowed
    IEventManager* eventManager_ = nullptr;  // no reference
    ITitle* currentTitle_ = nullptr;  // no reference
    ITrack* currentTrack_ = nullptr;  // one reference, so it outlives the release of its title
    int32_t nextCookie_ = 1;
    std::unique_ptr<LibraryJob> job_;
    SourceFile importSource_;
    NameRegistry names_;
};

}  // namespace zov
