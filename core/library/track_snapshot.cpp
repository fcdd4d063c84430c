/*
 * Builds a fixed list of the tracks of the given titles, ordered by the age of the package files
 * that hold their audio. CreateTrackSnapshot walks each title's enumerator, takes a reference on
 * each track it gets and dates it through PackageTime, which goes from audio reference to package
 * path to file creation time. SortSnapshot then drops repeated ids and orders the rest. The
 * references end up in one SnapshotTracks object, shared by the enumerator's list function, and
 * its destructor gives them back.
 */
#include "core/library/track_snapshot.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

#include "core/model/list_enumerator.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "platform/files/files.h"

namespace zov {
namespace {

// Owns the snapshot's references; shared by an enumerator and its clones.
class SnapshotTracks {
public:
    explicit SnapshotTracks(std::vector<ITrack*> tracks) : tracks_(std::move(tracks)) {}
    ~SnapshotTracks()
    {
        for (ITrack* track : tracks_)
            track->Release();
    }
    // A copy would release the same references a second time, so the list is only reached through
    // a shared pointer.
    SnapshotTracks(const SnapshotTracks&) = delete;
    SnapshotTracks& operator=(const SnapshotTracks&) = delete;

    const std::vector<ITrack*>& tracks() const { return tracks_; }

private:
    std::vector<ITrack*> tracks_;
};

// Takes over `text` and frees it whatever `result` says; SysFreeString accepts null. A failed read
// or conversion gives an empty string.
std::string TextOf(HRESULT result, BSTR text)
{
    std::string narrow;
    if (result != S_OK || BstrToNarrow(text, narrow) != S_OK)
        narrow.clear();
    SysFreeString(text);
    return narrow;
}

uint64_t FileCreationTime(const std::string& path)
{
    if (path.empty())
        return 0;
    // Access 0 asks for neither reading nor writing of the contents, since only the creation time
    // is wanted.
    const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME created = {};
    const bool read = GetFileTime(file, &created, nullptr, nullptr) != FALSE;
    CloseHandle(file);
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return read ? (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime : 0;
}

// Gives 0 when the reference is no pack URL or its package is not resolved, so such tracks sort
// ahead of the dated ones.
uint64_t PackageTime(const std::string& audioReference, IEventManager* eventManager)
{
    uint8_t packageId[kReferenceIdSize] = {};
    uint8_t blockId[kReferenceIdSize] = {};
    if (!ParsePackUrl(audioReference, packageId, sizeof packageId, blockId, sizeof blockId))
        return 0;
    std::string path;
    if (ResolvePackIds(path, packageId, sizeof packageId, eventManager) != S_OK)
        return 0;
    return FileCreationTime(path);
}

}  // namespace

void SortSnapshot(std::vector<SnapshotEntry>& entries)
{
    std::vector<SnapshotEntry> kept;
    std::map<std::string, size_t> byId;
    for (SnapshotEntry& entry : entries) {
        // The map holds each id's index in `kept`. For ids A, B, A the third entry finds index 0
        // and takes over that slot, leaving two entries.
        const auto [at, added] = byId.emplace(entry.id, kept.size());
        if (added) {
            kept.push_back(std::move(entry));
            continue;
        }
        SnapshotEntry& earlier = kept[at->second];
        // The entry holds a plain pointer, so the replaced track's reference must be given back
        // before it is overwritten.
        earlier.track->Release();
        earlier = std::move(entry);
    }
    std::sort(kept.begin(), kept.end(), [](const SnapshotEntry& a, const SnapshotEntry& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return std::string_view(a.id) < std::string_view(b.id);
    });
    entries = std::move(kept);
}

HRESULT CreateTrackSnapshot(const std::vector<ITitle*>& titles, IEventManager* eventManager, IEnumTracks** out)
{
    if (out == nullptr)
        return E_POINTER;
    std::vector<SnapshotEntry> entries;
    for (ITitle* title : titles) {
        IEnumTracks* tracks = nullptr;
        if (title->CreateTrackEnumerator(&tracks) != S_OK || tracks == nullptr)
            continue;
        ITrack* track = nullptr;
        uint32_t fetched = 0;
        while (tracks->Next(1, &track, &fetched) == S_OK && fetched == 1) {
            BSTR id = nullptr;
            BSTR audio = nullptr;
            const HRESULT idRead = track->GetId(&id);
            const std::string idText = TextOf(idRead, id);
            const HRESULT audioRead = track->GetAudioCel(&audio);
            const std::string audioText = TextOf(audioRead, audio);
            // This reference belongs to the entry; SortSnapshot releases it if the entry is
            // replaced, otherwise SnapshotTracks does.
            track->AddRef();
            entries.push_back({track, PackageTime(audioText, eventManager), idText});
        }
        tracks->Release();
    }
    SortSnapshot(entries);

    std::vector<ITrack*> held;
    held.reserve(entries.size());
    for (const SnapshotEntry& entry : entries)
        held.push_back(entry.track);
    // The lambda holds a shared pointer, so the tracks stay referenced until its last copy is
    // gone.
    auto snapshot = std::make_shared<SnapshotTracks>(std::move(held));
    return CZovListEnumerator<ITrack>::Create(
        [snapshot]() -> const std::vector<ITrack*>& { return snapshot->tracks(); }, 0, out);
}

}  // namespace zov
