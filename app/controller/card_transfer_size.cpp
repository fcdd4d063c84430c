// How many bytes a track will take on the card, for the check-out dialog's space check.
#include "app/controller/library_controller.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "platform/win32.h"

namespace {

// Kinds whose content file is copied as it stands when its format has no bit rate.
bool CardCopiesContentFile(int32_t kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 6; }

int64_t CardTransferFileSize(ITrack* track, IEventManager* events)
{
    std::string path;
    zov::ResolvePackUrlPath(path, zov::TextOf(track, &ITrack::GetAudioCel), events);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace

int64_t CLibraryController::GetTrackTransferSize(const CTrackItem& item)
{
    ITrack* track = item.GetTrack();
    if (track == nullptr)
        return 0;
    int32_t rate = 0, bits = 0, channels = 0, offset = 0, bitRate = 0;
    if (track->GetAudioFormat5(&rate, &bits, &channels, &offset, &bitRate) != S_OK)
        return 0;
    int32_t kind = -1;
    track->GetContentType(&kind);
    if (CardCopiesContentFile(kind) && bitRate == 0)
        return CardTransferFileSize(track, eventManager_);
    int32_t duration = 0;
    if (track->GetDuration(&duration) != S_OK)
        return 0;
    // Twice the bytes the bit rate gives, in 64 bits: a long track at a high rate passes 4 GB.
    const uint64_t bytesPerMs = 2ull * static_cast<uint32_t>(bitRate) / 8000;
    return static_cast<int64_t>(bytesPerMs * static_cast<uint32_t>(duration));
}
