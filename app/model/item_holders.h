// Small holders of the core's interfaces used wherever the program walks the library: an enumerator
// of the library's titles or of a playlist's tracks, the release of a held interface, and a folder
// path's last character.
#pragma once

#include <string>

#include "content_library.h"
#include "content_model.h"

class CItemEnumerator {
public:
    CItemEnumerator() = default;
    ~CItemEnumerator() { Release(); }
    CItemEnumerator(const CItemEnumerator&) = delete;
    CItemEnumerator& operator=(const CItemEnumerator&) = delete;

    // Hold the enumerator of the library's titles, or of the playlist's tracks in play order; nothing is
    // held when the object is null or the call fails.
    void AttachLibrary(IContentLibrary* library);
    void AttachPlaylist(ITitle* playlist);
    // The next item (no reference added), or null at the end.
    ITitle* NextTitle();
    ITrack* NextTrack();
    void Release();

private:
    IEnumTitles* titles_ = nullptr;
    IEnumTracks* tracks_ = nullptr;
};

// Releases the interface a holder points at, when there is one; the holder keeps its value.
template <class Interface>
void ReleaseInterface(Interface* const* holder)
{
    if (holder != nullptr && *holder != nullptr)
        (*holder)->Release();
}

class CFolderPath {
public:
    explicit CFolderPath(const char* path) : path_(path != nullptr ? path : "") {}
    // The last character: one byte, or both bytes of a double-byte character; empty for the empty text
    // or a text that ends in a lead byte.
    std::string GetLastChar() const;

private:
    std::string path_;
};
