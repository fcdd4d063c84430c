// The content library (core factory export 11) and the content plug-ins that fill it from a source.
#pragma once

#include <cstdint>

#include "content_model.h"

class IEventManager;

// Content kinds of IContentLibrary::OpenSource.
enum ContentSourceKind : int32_t { kSourceOwnFiles = 0, kSourceAudioCd = 1, kSourceCard = 2, kSourceDownloads = 3 };

// A content plug-in: one object per opened source. Each plug-in exports a factory of the
// `_CoCreateInstance` form as its ordinal 1; the card content plug-in's is found by its name,
// "CZovShoalmark_CoCreateInstance".
class IContentPlugIn : public IZovObject {
public:
    virtual HRESULT Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie) = 0;
};

using ContentPlugInFactory = HRESULT (*)(IContentPlugIn** out);

class IContentLibrary : public IZovObject {
public:
    virtual HRESULT OpenSource(const char* path, int32_t kind, int32_t param, int32_t* cookie) = 0;
    virtual HRESULT CloseSource(int32_t cookie) = 0;
    virtual HRESULT SetEventManager(IEventManager* eventManager) = 0;
    virtual HRESULT GetEventManager(IEventManager** out) = 0;

    virtual HRESULT AddTitle(ITitle* title) = 0;
    virtual HRESULT CreateTitleEnumerator(IEnumTitles** out) = 0;
    virtual HRESULT FindTitleByName(const char* name, ITitle** out) = 0;
    virtual HRESULT GetTitle(int32_t index, ITitle** out) = 0;
    virtual HRESULT RemoveTitle(ITitle* title) = 0;
    virtual HRESULT RemoveAllTitles() = 0;
    virtual HRESULT GetTitleCount(int32_t* out) = 0;
    virtual HRESULT SetCurrentTitle(ITitle* title) = 0;
    virtual HRESULT GetCurrentTitle(ITitle** out) = 0;
    virtual HRESULT SetCurrentTrack(ITrack* track) = 0;
    virtual HRESULT GetCurrentTrack(ITrack** out) = 0;
    virtual HRESULT CreateTrackEnumerator(IEnumTracks** out) = 0;
    virtual HRESULT FindSourceTitleOfTrack(ITrack* track, ITitle** out) = 0;
    virtual HRESULT FindTitleOfTrack(ITrack* track, ITitle** out) = 0;
    virtual HRESULT FindTrackByPath(const char* path, ITrack** out) = 0;
    virtual HRESULT FindName(const char* name, intptr_t* value) = 0;
    virtual HRESULT FindTrackByIsrc(const char* isrc, ITrack** out) = 0;
    // mode: 0 MP3 to AAC, 1 MP3 frames unchanged, 2 WAVE to AAC. `extraFiles` is the import job's list
    // of further files to embed.
    virtual HRESULT ImportFile(const char* folder, const char* sourcePath, int32_t mode, const char* name,
                               const char* romanizedName, const char* artist, const char* romanizedArtist,
                               void* extraFiles, BSTR* fileName, int32_t progressCode, int32_t withDescription,
                               const int32_t* bitRate) = 0;
    virtual HRESULT ImportFileShort(const char* folder, const char* sourcePath, int32_t mode, const char* name,
                                    const char* artist, void* extraFiles, BSTR* fileName, int32_t progressCode,
                                    int32_t withDescription, const int32_t* bitRate) = 0;
    virtual HRESULT FinishImport() = 0;
    virtual HRESULT CloseImport() = 0;
    virtual HRESULT FinishWaveImport() = 0;
    virtual HRESULT CloseWaveImport() = 0;
    virtual HRESULT StartCheckOut(ITitle* title, ITrack** tracks, int32_t count) = 0;
    virtual HRESULT EndCheckOut(int32_t unused1, int32_t unused2) = 0;
    virtual HRESULT EndCheckOutNoWait(int32_t unused1, int32_t unused2) = 0;
    // The name registry: stream operations register their description under a value that is the
    // operation's address, so the value is pointer-sized.
    virtual HRESULT RegisterName(intptr_t value, const char* name) = 0;
    virtual HRESULT UnregisterName(intptr_t value, const char* name) = 0;
};
