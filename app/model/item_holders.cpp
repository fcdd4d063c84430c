/*
 * Walks the core's enumerators one item at a time and finds the last character of a folder path.
 * Attaching fills one of two enumerator pointers, each Next call asks its pointer for a single
 * item, and Release drops both. Attaching releases first, so one holder can be used again for
 * another list.
 */
#include "app/model/item_holders.h"

#include "platform/text/codepage.h"

void CItemEnumerator::AttachLibrary(IContentLibrary* library)
{
    Release();
    if (library != nullptr && library->CreateTitleEnumerator(&titles_) != S_OK)
        titles_ = nullptr;
}

void CItemEnumerator::AttachPlaylist(ITitle* playlist)
{
    Release();
    if (playlist != nullptr && playlist->CreateTrackEnumerator(&tracks_) != S_OK)
        tracks_ = nullptr;
}

ITitle* CItemEnumerator::NextTitle()
{
    ITitle* item = nullptr;
    uint32_t fetched = 0;
    if (titles_ == nullptr || titles_->Next(1, &item, &fetched) != S_OK || fetched != 1)
        return nullptr;
    return item;
}

ITrack* CItemEnumerator::NextTrack()
{
    ITrack* item = nullptr;
    uint32_t fetched = 0;
    if (tracks_ == nullptr || tracks_->Next(1, &item, &fetched) != S_OK || fetched != 1)
        return nullptr;
    return item;
}

void CItemEnumerator::Release()
{
    ReleaseInterface(&titles_);
    ReleaseInterface(&tracks_);
    titles_ = nullptr;
    tracks_ = nullptr;
}

std::string CFolderPath::GetLastChar() const
{
    // Walk whole characters from the front: a trail byte may look like any single-byte character.
    size_t last = std::string::npos;
    size_t i = 0;
    while (i < path_.size()) {
        last = i;
        // For the bytes 'A', 0x83, 0x5C the walk stops at 0 and 1, so the result is the last two
        // bytes, not a lone backslash.
        if (platform::text::IsCp932LeadByte(static_cast<unsigned char>(path_[i]))) {
            if (i + 1 >= path_.size())
                return {};  // a dangling lead byte
            i += 2;
        } else {
            i += 1;
        }
    }
    return last == std::string::npos ? std::string() : path_.substr(last);
}
