// What lies behind a track: its registered stream operation (content kind and audio format) and the
// room its content takes in a package and on a card.
#include <algorithm>
#include <limits>

#include "asp_operation.h"
#include "card_device.h"
#include "content_library.h"
#include "core/events/card_services.h"
#include "core/track/card_clusters.h"
#include "core/track/zov_track.h"
#include "core/util/bstr_text.h"
#include "core/util/enum_holder.h"
#include "core/util/references.h"
#include "event_manager.h"
#include "package_registry.h"
#include "platform/files/files.h"

namespace zov {
namespace {

constexpr int32_t kNoContentType = -1;

// The card title's device number, or 0 when the title is not on a card or names no device.
uint32_t CardDeviceOf(ITitle* cardTitle)
{
    int32_t onCard = 0;
    // A null title counts as not on a card, and so does a title whose answer fails, so callers
    // need no check of their own.
    if (cardTitle == nullptr || FAILED(cardTitle->IsOnCard(&onCard)) || onCard == 0)
        return 0;
    BSTR path = nullptr;
    std::string reference;
    if (SUCCEEDED(cardTitle->GetPackagePath(&path)))
        BstrToNarrow(path, reference);
    // Freed on both paths: the string is still null if the call failed before setting it, and
    // SysFreeString accepts null.
    SysFreeString(path);
    uint32_t device = 0;
    uint32_t track = 0;
    // The parser fills in two numbers, but only the device is wanted here. Since 0 is the answer
    // for every failure, a reference naming device 0 ends up the same as none.
    if (!IsCardUrl(reference) || !ParseCardUrl(reference, &device, &track))
        return 0;
    return device;
}

// The card's cluster size in bytes, through its device record and drive letter.
HRESULT CardClusterBytes(uint32_t device, uint64_t* clusterBytes)
{
    const CardServices& cards = CurrentCardServices();
    if (cards.GetDeviceControlInterface == nullptr)
        return E_FAIL;
    void* table = nullptr;
    const int answer = cards.GetDeviceControlInterface(static_cast<int>(device), &table);
    // 1 is the one success; 0, or 1 without a table, would read as success without a table to use.
    if (answer != 1 || table == nullptr)
        return answer == 0 || answer == 1 ? E_FAIL : answer;
    // The table comes back untyped, so the cast relies on having asked for the device control
    // interface just above.
    const auto* control = static_cast<const DeviceControlInterface*>(table);
    PD_DeviceInfo* info = nullptr;
    // Card codes are passed on unchanged. A small positive one is not FAILED as an HRESULT, so the
    // caller has to compare with S_OK.
    if (const uint32_t result = control->GetDeviceInfo(device, &info); result != 0)
        return static_cast<HRESULT>(result);
    PD_DeviceStatus status{};
    if (const uint32_t result = control->GetDeviceStatus(info, &status); result != 0)
        return static_cast<HRESULT>(result);
    // Drives count from 1, so 1 becomes A:, 3 becomes C: and 26 becomes Z:. Anything outside that
    // range would produce a character that is no drive letter.
    if (status.drive < 1 || status.drive > 26)
        return E_FAIL;
    const char root[] = {static_cast<char>('A' + status.drive - 1), ':', '\0'};
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return E_FAIL;
    *clusterBytes = uint64_t{sectorsPerCluster} * bytesPerSector;
    // A drive that reports no cluster size cannot be measured in clusters.
    return *clusterBytes == 0 ? E_FAIL : S_OK;
}

}  // namespace

// The library keeps the operation as an integer under the track's audio reference. This method
// takes no reference on it and its callers here release none, so the pointer is only for immediate
// use. Null means no library or no entry.
IAspOperation* CZovTrack::RegisteredOperation() const
{
    intptr_t value = 0;
    if (library_ == nullptr || FAILED(library_->FindName(audioCel_.c_str(), &value)))
        return nullptr;
    return reinterpret_cast<IAspOperation*>(value);
}

HRESULT CZovTrack::GetContentType(int32_t* out)
{
    if (out == nullptr)
        return E_POINTER;
    IAspOperation* operation = RegisteredOperation();
    if (operation == nullptr) {
        *out = kNoContentType;
        return E_FAIL;
    }
    return operation->GetKind(out);
}

// Without a registered operation the call fails and leaves all six outputs as the caller had them.
HRESULT CZovTrack::GetAudioFormat(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset,
                                  int32_t* bitRate, int32_t* bitRate2)
{
    IAspOperation* operation = RegisteredOperation();
    if (operation == nullptr)
        return E_FAIL;
    return operation->GetFormat(sampleRate, bits, channels, dataOffset, bitRate, bitRate2);
}

HRESULT CZovTrack::GetAudioFormat5(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset,
                                   int32_t* bitRate)
{
    // The full call gets a real variable for the value this variant leaves out, not a null
    // pointer.
    int32_t dropped = 0;
    return GetAudioFormat(sampleRate, bits, channels, dataOffset, bitRate, &dropped);
}

HRESULT CZovTrack::GetAudioFormat4(int32_t* sampleRate, int32_t* bits, int32_t* channels, int32_t* dataOffset)
{
    int32_t dropped = 0;
    return GetAudioFormat5(sampleRate, bits, channels, dataOffset, &dropped);
}

// Splits the audio reference into package and block ids and asks the package registry for that
// block's size. Success implies a size above 0; on failure the output is 0.
HRESULT CZovTrack::ContentBytes(uint32_t* bytes) const
{
    *bytes = 0;
    uint8_t packageId[kReferenceIdSize];
    uint8_t blockId[kReferenceIdSize];
    if (!ParsePackUrl(audioCel_, packageId, sizeof packageId, blockId, sizeof blockId))
        return E_FAIL;
    IEventManager* eventManager = EventManager();
    IPackageRegistry* registry = nullptr;
    if (eventManager == nullptr || FAILED(eventManager->GetPackageRegistry(&registry)) || registry == nullptr)
        return E_FAIL;
    // FindEntry reports the offset along with the size; only the size is used.
    uint32_t offset = 0;
    uint32_t size = 0;
    const HRESULT found = registry->FindEntry(packageId, sizeof packageId, blockId, sizeof blockId, &offset, &size);
    if (FAILED(found))
        return found;
    if (size == 0)
        return E_FAIL;
    *bytes = size;
    return S_OK;
}

HRESULT CZovTrack::GetContentSize(int32_t* bytes)
{
    if (bytes == nullptr)
        return E_POINTER;
    uint32_t size = 0;
    const HRESULT result = ContentBytes(&size);
    if (FAILED(result)) {
        *bytes = 0;
        return result;
    }
    // A size of 2147483648 or more would turn negative in the signed output, so it is refused with
    // 0.
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        *bytes = 0;
        return E_FAIL;  // not expressible in the answer
    }
    *bytes = static_cast<int32_t>(size);
    return S_OK;
}

// Rounds the audio and each page image up to whole clusters separately, since each is counted as a
// file of its own. With 32768-byte clusters, 100000 bytes of audio take 4 clusters, 128 KB, and a
// 5000-byte image takes 32 KB, 160 KB in total. The sum is capped at the int32_t maximum, and the
// output is not written on failure.
HRESULT CZovTrack::GetSizeOnCard(int32_t* kilobytes, ITitle* cardTitle)
{
    if (kilobytes == nullptr)
        return E_POINTER;
    const uint32_t device = CardDeviceOf(cardTitle);
    if (device == 0)
        return E_INVALIDARG;
    uint64_t clusterBytes = 0;
    // Compared with S_OK because a positive card code would pass a SUCCEEDED test while the
    // cluster size is still 0, and the division below needs a nonzero one.
    if (const HRESULT result = CardClusterBytes(device, &clusterBytes); result != S_OK || clusterBytes == 0)
        return result != S_OK ? result : E_FAIL;

    uint64_t total = 0;
    // Content whose size cannot be found adds nothing and does not fail the call, so the result
    // can cover the images alone.
    if (uint32_t size = 0; SUCCEEDED(ContentBytes(&size)))
        total += KilobytesInClusters(size, clusterBytes);
    // Only the first sequence is measured; images of later ones are not in the total.
    if (!sequences_.empty()) {
        CEnumHolder<IEnumMenuPages> pages;
        HoldPageEnumerator(pages, sequences_.front());
        while (IMenuPage* page = pages.NextItem()) {
            uint32_t size = 0;
            if (SUCCEEDED(page->GetImageDataSize(&size)))
                total += KilobytesInClusters(size, clusterBytes);
        }
    }
    *kilobytes = static_cast<int32_t>(std::min<uint64_t>(total, std::numeric_limits<int32_t>::max()));
    return S_OK;
}

HRESULT CZovTrack::SetStreamOption(const AspSoundEffects* settings)
{
    // With no operation registered the settings are dropped, and the operation's own result is not
    // passed on: the caller sees S_OK either way.
    if (IAspOperation* operation = RegisteredOperation())
        operation->SetSoundEffects(settings);
    return S_OK;
}

HRESULT CZovTrack::SetStreamOption2(int32_t on)
{
    if (IAspOperation* operation = RegisteredOperation())
        operation->EnableSoundEffects(on);
    return S_OK;
}

}  // namespace zov
