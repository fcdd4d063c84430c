/*
 * Moves tracks from packages to an SD-Audio card through a table of calls that drive one shared
 * transaction. A transfer begins, starts its progress, opens a package or selects a device,
 * imports the audio into temporary files, enters the track into the management information and
 * then commits it to the card. After a commit the caller either starts progress again for the next
 * track or ends the transfer. The transaction's state decides which call is accepted, and once a
 * transfer has begun, a failing step goes through Fail, which releases what is held and returns to
 * Idle.
 */
#include "card/plugin/transfer/transfer_interface.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "card/plugin/device/device_table.h"
#include "card/plugin/package/package_reader.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/playlist_operations.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/track_operations.h"
#include "card/plugin/sdaudio/track_text_store.h"
#include "card/plugin/sdaudio/text_records.h"
#include "card/plugin/transfer/progress_reporter.h"
#include "card/plugin/transfer/temp_object_writer.h"
#include "card/plugin/transfer/track_text_builder.h"
#include "platform/files/files.h"
#include "prefaulted_memory.h"

// Its address is the token that the import, write and finish calls must pass back.
// StartTransferProgress creates one per track, and FinishTransferTracks or CleanUp deletes it.
struct TransferProgressHandle {
    PD_ProgressCallback callback;
    uintptr_t user;
};

namespace cardplug {

namespace {

using sdaudio::CSdAudioInfo;

// The values follow the order of the calls. PackageOpen and DeviceSelected are alternatives, as
// are Importing and ImportingFromFile. From TrackCommitted the way leads back to Ready for another
// track, or to Idle at the end.
enum class State {
    Idle,
    Begun,
    Ready,
    PackageOpen,
    DeviceSelected,
    Importing,
    ImportingFromFile,
    TrackWritten,
    TrackCommitted,
};

// Audio goes from a package file to the card in pieces of this size (the format asks for no particular
// size; large pieces keep the package reads few), read into two buffers in turn: the card's files are
// written straight from one while the next piece is read into the other. Each buffer also holds the first
// bytes of the next piece, so that the frames at the end of a piece are cut without a copy. A package in
// memory is written from where it lies.
constexpr uint32_t kPieceBytes = 256 * 1024;
// Reads are limited to this size less the bytes carried over, so a full buffer is one piece plus
// the lookahead.
constexpr uint32_t kPieceBufferBytes = kPieceBytes + TempObjectWriter::kLookahead;
// CopyEntry alternates between the buffers and keeps one write mark for each.
constexpr int kPieceBuffers = 2;

// Everything that must survive from one call of the table to the next. Some members live for one
// track and others for the whole transfer, so a new member needs a place in CleanUp and often in
// FinishTransferTracks too.
struct Transaction {
    State state = State::Idle;
    uint32_t id = 0;
    // Memory import: 0 none, 1 running, 2 done.
    uint32_t memoryPhase = 0;
    // Audio bytes of a streamed import still to be written; the import is complete when this
    // reaches zero.
    uint32_t blockLeft = 0;
    // Bytes of the stream before the audio that are still to be dropped.
    uint32_t skip = 0;
    // Starts as the id the caller gave. The file and streamed imports replace it with the audio id
    // of the matching item, and the texts are later read under that id.
    PkgEntryId entryId;
    // The listed package that holds the entry. It stays open after the import, because ReadTexts
    // takes the track's texts from it.
    CarfPackage* blockHandle = nullptr;
    // Opened from the path of a file import and used to open streamedBlocks, so it is closed after
    // them.
    CarfPackage* streamedDescription = nullptr;
    CarfPackage* streamedBlocks = nullptr;
    // The arguments of OpenTransferPackage.
    sdaudio::SdPlaylistHandle* target = nullptr;
    std::vector<TransferTrackItem> items;
    uint32_t packageCount = 0;
    uint32_t packageMode = 0;
    std::vector<uintptr_t> sizes;
    // Only the pointers are kept, as paths or as package memory according to packageMode, so the
    // caller must keep what they point to until the imports are done.
    std::vector<const void*> sources;
    uint32_t selectionKind = 0;
    CarfPackage* description = nullptr;
    // Set once the track and its texts are in the management information. Together with the
    // TrackWritten state it tells CleanUp to commit the track instead of dropping it.
    bool tracksWritten = false;
    bool cardLocked = false;
    // Set before an import creates anything, so that CleanUp knows to remove temporary files from
    // the drive.
    bool entrySelected = false;
    bool tableHeld = false;
    TransferProgressHandle* progressHandle = nullptr;
    std::unique_ptr<TempObjectWriter> writer;
    // The asynchronous writer of the last track, idle, kept for the next track to the end of the transaction.
    std::unique_ptr<sdaudio::AsyncFile> idleWriter;
    // The buffers of the audio pieces read from package files, kept from the first such track to the end
    // of the transaction.
    prefaulted::Block piece;
    // Index into the device table, or -1 while no device is chosen. CleanUp needs it to unlock the
    // card and to remove files, so it is reset only after those steps.
    int slot = -1;
    // The object file numbers given to the pending track; CommitTrack renames to them, and deletes
    // them again on failure.
    std::vector<uint16_t> aobNumbers;
    uint16_t fileCount = 0;
    std::unique_ptr<ProgressReporter> progress;
    // The track entered into the management information and not yet on the card.
    sdaudio::SdTrackHandle* pendingTrack = nullptr;
    bool mpeg = false;
    PkgTrackAudioInfo audio;
    uint32_t frameKind = 0;
    uint32_t unitMs = 2000;
    uint8_t codingParameter = 0;
};

// The one transaction of the process, constructed on first use. Two transfers can't run side by
// side, because every call works on this object.
Transaction& T()
{
    static Transaction t;
    return t;
}

// The range check covers the -1 of an unset slot, so callers get null instead of an index outside
// the table.
DeviceSlot* SelectedSlot()
{
    const int s = T().slot;
    return s >= 0 && s < kDeviceSlots ? &Devices().slots[s] : nullptr;
}

// Drives count from 1 for A, as FreeSpace builds its root path; 0 means that no device is
// selected.
unsigned Drive()
{
    DeviceSlot* slot = SelectedSlot();
    return slot != nullptr ? slot->info.drive : 0;
}

CSdAudioInfo* Info()
{
    DeviceSlot* slot = SelectedSlot();
    return slot != nullptr ? slot->sdInfo : nullptr;
}

// Each pointer is nulled after its close, so a second call does nothing. The block objects go
// before the description they were opened with.
void CloseImportObjects()
{
    Transaction& t = T();
    for (CarfPackage** p : {&t.blockHandle, &t.streamedBlocks}) {
        if (*p != nullptr)
            PKG_CloseBlocks(*p);
        *p = nullptr;
    }
    if (t.streamedDescription != nullptr)
        PKG_CloseDescription(t.streamedDescription);
    t.streamedDescription = nullptr;
}

// Takes the track entered into the management information out again (its files are not on the card).
void ForgetPendingTrack()
{
    Transaction& t = T();
    // A handle no longer in use is not deleted again; the pointer is dropped in any case.
    if (t.pendingTrack != nullptr && Info() != nullptr && t.pendingTrack->inUse)
        sdaudio::DeleteTrack(Info(), t.pendingTrack);
    t.pendingTrack = nullptr;
}

// Puts the written track on the card: its temporary files become its audio object files first, then
// the management information that lists them is saved, all while the card is still locked. A failed
// rename or save leaves the catalogue as it was and no object file of the track.
uint32_t CommitTrack()
{
    Transaction& t = T();
    DeviceSlot* slot = SelectedSlot();
    CSdAudioInfo* info = Info();
    if (slot == nullptr || info == nullptr)
        return kXferUnreadable;
    const unsigned drive = slot->info.drive;
    const unsigned failed = sdaudio::CommitTemporaryFiles(drive, t.fileCount, t.aobNumbers.data());
    // The rename and the save add 5 each to the progress counter, so a complete commit adds 10.
    ProgressReporter::AddToCounter(5);
    if (failed != 0) {
        sdaudio::DeleteAudioObjects(drive, t.fileCount, t.aobNumbers.data());
        ForgetPendingTrack();
        return kXferUnreadable;
    }
    if (sdaudio::SdAudioInfoSave(info, drive) != sdaudio::kSdInfoOk) {
        // The save put the previous files back and loaded them again; the new objects are unlisted.
        t.pendingTrack = nullptr;
        sdaudio::DeleteAudioObjects(drive, t.fileCount, t.aobNumbers.data());
        return kXferUnreadable;
    }
    t.pendingTrack = nullptr;
    RecordLoadedState(*slot);
    // Brings the slot's size table up to date for the new files. The range check keeps the number
    // inside the table, and a file whose attributes can't be read keeps its former entry.
    for (uint16_t n : t.aobNumbers) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (n >= 1 && n <= 999 &&
            GetFileAttributesExA(sdaudio::AudioObjectPath(drive, n).c_str(), GetFileExInfoStandard, &data))
            slot->aobSizes[n] = data.nFileSizeLow;
    }
    ProgressReporter::AddToCounter(5);
    return 0;
}

// Clearing the flag first makes sure that one HoldTable is matched by one ReleaseTable, however
// often this is called.
void ReleaseTableIfHeld()
{
    if (T().tableHeld) {
        T().tableHeld = false;
        ReleaseTable();
    }
}

// Ends the transaction from any state and leaves it Idle. The order matters: the commit and the
// removal of the pending track need the slot and the still locked card, and the writers are
// released before the temporary files they wrote are removed.
void CleanUp()
{
    Transaction& t = T();
    // A track that was fully written but not finished is saved here, not lost. After a good commit
    // its temporary files have become object files, so their removal is skipped.
    if (t.tracksWritten && t.state == State::TrackWritten) {
        if (CommitTrack() == 0)
            t.entrySelected = false;
    }
    t.tracksWritten = false;
    ForgetPendingTrack();
    DeviceSlot* slot = SelectedSlot();
    if (t.cardLocked && slot != nullptr)
        UnlockCard(*slot);
    t.cardLocked = false;
    CloseImportObjects();
    if (t.description != nullptr)
        PKG_CloseDescription(t.description);
    t.description = nullptr;
    // The writer goes before the progress reporter, because the hook given to it in PrepareWriter
    // holds a plain pointer to that reporter.
    t.writer.reset();
    t.idleWriter.reset();
    t.piece = prefaulted::Block();
    if (t.entrySelected && slot != nullptr)
        sdaudio::RemoveTemporaryFiles(slot->info.drive);
    t.entrySelected = false;
    t.progress.reset();
    delete t.progressHandle;
    t.progressHandle = nullptr;
    t.memoryPhase = 0;
    t.slot = -1;
    t.target = nullptr;
    t.aobNumbers.clear();
    t.fileCount = 0;
    t.state = State::Idle;
    ReleaseTableIfHeld();
}

// Returns the code it was given whatever the cleanup does. In the TrackWritten state the cleanup
// still commits the track, so a failing call there can leave a new track on the card.
uint32_t Fail(uint32_t code)
{
    CleanUp();
    return code;
}

bool StateIs(std::initializer_list<State> states)
{
    for (State s : states) {
        if (T().state == s)
            return true;
    }
    return false;
}

// The device checks of a slot before a transaction writes to it: damaged, changed, write-protected,
// no card, no SD-Audio files.
uint32_t CheckDevice(DeviceSlot& slot, bool changeTest)
{
    // The first test that fails decides the code. The null test on sdInfo also guards the later
    // calls that use Info().
    if (slot.damaged || slot.sdInfo == nullptr)
        return kPdNotPrepared;
    // The comparison with the loaded state is made only when the caller asks for it and change
    // checking is on for the device table.
    if (changeTest && Devices().changeChecking && CardChangedSinceLoad(slot))
        return kPdCardChanged;
    const uint32_t state = CardState(slot);
    if (state != 0)
        return state;
    if (!HasPlaylistManager(slot.info.drive))
        return kPdNotPrepared;
    return 0;
}

bool FreeSpace(unsigned drive, uint64_t* freeBytes, uint64_t* cluster)
{
    // Drive 1 gives "A:\" and drive 4 gives "D:\".
    const char root[4] = {char('@' + drive), ':', '\\', 0};
    DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
    // Zero sizes count as failure, because PrepareWriter divides by the cluster size.
    if (!GetDiskFreeSpaceA(root, &spc, &bps, &freeClusters, &total) || spc == 0 || bps == 0)
        return false;
    *cluster = uint64_t(spc) * bps;
    *freeBytes = uint64_t(freeClusters) * *cluster;
    return true;
}

// Codec 0 is AAC and everything else counts as MPEG, so the codec must already have been limited
// to 0, 5 or 10.
unsigned CodingType(uint32_t codec) { return codec == 0 ? sdaudio::kCodingAac : sdaudio::kCodingMpeg; }

// Opens the block objects of the transaction's packages in turn; the first that holds `id` is returned.
uint32_t FindInPackages(const PkgEntryId& id, CarfPackage** found, PkgTrackAudioInfo* info)
{
    // On success the caller owns the returned block object, while packages without the entry are
    // closed again on the way. With no packages listed the answer is kXferEntryNotFound.
    Transaction& t = T();
    for (uint32_t j = 0; j < t.packageCount; ++j) {
        CarfPackage* blocks = nullptr;
        const uint32_t rc =
            t.packageMode == 1
                ? PKG_OpenBlocksFile(static_cast<const char*>(t.sources[j]), t.description, &blocks)
                : PKG_OpenBlocksMemory(uint32_t(t.sizes[j]), t.sources[j], t.description, &blocks);
        if (rc == kPkgOk && PKG_GetTrackAudioInfo(blocks, id, info) == kPkgOk) {
            *found = blocks;
            return 0;
        }
        PKG_CloseBlocks(blocks);
    }
    return kXferEntryNotFound;
}

// The audio reference of the item whose entry reference names `entry`; false when none does.
bool AudioOfItem(const PkgEntryId& entry, PkgEntryId* audio)
{
    // An item whose entry reference can't be parsed is passed over, but the first match settles
    // the result: if its audio reference is bad, no later item is tried. The output is written
    // only on success, which StreamedWorker relies on. The string copies supply a terminating zero
    // for references given by pointer and length.
    for (const TransferTrackItem& item : T().items) {
        PkgEntryId e, a;
        if (PKG_ParseCelReference(std::string(item.entryReference, item.entryReferenceLength).c_str(),
                                  item.entryReferenceLength, &e) != kPkgOk ||
            !(e == entry))
            continue;
        if (PKG_ParseCelReference(std::string(item.audioReference, item.audioReferenceLength).c_str(),
                                  item.audioReferenceLength, &a) != kPkgOk)
            return false;
        *audio = a;
        return true;
    }
    return false;
}

// Call this only with a failure code, since success would come out as kXferWriterRefused.
uint32_t MapWriterCode(uint32_t rc)
{
    if (rc == kWriterOutOfMemory)
        return kPdOutOfMemory;
    if (rc == kWriterCreateFailed || rc == kWriterWriteFailed)
        return kXferUnreadable;
    return kXferWriterRefused;
}

// Steps 3 to 5 of every import: room, coding kind, and the temporary file writer.
uint32_t PrepareWriter(const PkgTrackAudioInfo& info, uint64_t freeBytes, uint64_t cluster)
{
    Transaction& t = T();
    // The length is rounded up to whole clusters before the comparison: 100000 bytes on 32768-byte
    // clusters need 4 of them, or 131072 bytes.
    if ((uint64_t(info.dataLength) + cluster - 1) / cluster * cluster > freeBytes)
        return kXferNoRoom;
    if (info.codec != 0 && info.codec != 5 && info.codec != 10)
        return kXferBadCoding;
    t.audio = info;
    t.mpeg = info.codec != 0;
    // Codec 10 has 1500 ms units and the parameter 255. The other codecs have 2000 ms units and
    // their bit rate as the parameter, so codec 0 at a bitRate of 128 gives 2000 and 128.
    t.unitMs = info.codec == 10 ? 1500 : 2000;
    t.codingParameter = info.codec == 10 ? 255 : uint8_t(info.bitRate);
    ProgressReporter* progress = t.progress.get();
    if (progress != nullptr)
        progress->SetPhase(0, 1, 1, 0, 60, 1);
    // The hook copies the pointer and doesn't own the reporter, so the writer must be gone before
    // t.progress is reset.
    auto hook = [progress](unsigned percent) {
        if (progress != nullptr)
            progress->PhaseDone(percent);
    };
    // The idle writer of the previous track is handed over here and t.idleWriter is empty
    // afterwards; FinishTransferTracks fills it again.
    const uint32_t rc = TempObjectWriter::Open(Drive(), info.samplingFrequency, t.mpeg ? FrameKind::Mpeg : FrameKind::Adts,
                                               hook, info.dataLength, uint16_t(t.unitMs), &t.writer,
                                               std::move(t.idleWriter));
    if (rc == 0)
        return 0;
    if (rc == kWriterOutOfMemory)
        return kPdOutOfMemory;
    return rc == kWriterBadFrame ? kXferEntryNotFound : kXferUnreadable;
}

// Step 7: the writer is closed and the management information asked whether it can take the track.
uint32_t FinishImport()
{
    Transaction& t = T();
    uint16_t files = 0;
    // Closing comes first because it yields the number of files, which the check below needs.
    if (const uint32_t rc = t.writer->Close(&files))
        return MapWriterCode(rc);
    t.fileCount = files;
    t.frameKind = t.mpeg ? t.writer->MpegVersion() : 0;
    // This only asks. The track is entered by AddTrack in WriteTransferTrack, so a refusal here
    // leaves nothing to take out.
    const int check = sdaudio::CheckNewTrack(Info(), CodingType(t.audio.codec), t.frameKind, t.codingParameter,
                                             t.audio.samplingFrequency, t.audio.channels, t.writer->Frames(),
                                             t.unitMs, files);
    if (check == sdaudio::kSdNoIndexRoom)
        return kXferTableFull;
    return check == sdaudio::kSdOk ? 0u : kXferEntryNotFound;
}

// Copies the entry's data from `blocks` to the writer. A buffer is read into again only once the writer
// has written what it held, and nothing of the package or the buffers is left in flight when this returns.
uint32_t CopyEntry(CarfPackage* blocks, const PkgEntryId& id)
{
    Transaction& t = T();
    if (PKG_OpenBlockData(blocks, id) != kPkgOk)
        return kXferUnreadable;
    // Queued writes may still point into the package memory or the piece buffers, so each way out
    // of this function waits for them, the error returns included.
    struct Settle {
        std::unique_ptr<TempObjectWriter>& writer;
        ~Settle()
        {
            if (writer)
                writer->WaitWritten(writer->Mark());
        }
    } settle{t.writer};
    // The package is first asked for a view of its data. The first refusal switches the loop to
    // reading into buffers, and it stays with that for the rest of the entry.
    bool inMemory = true;
    // The writer's mark after the last piece from each buffer; 0 means that nothing has to be
    // waited for.
    uint64_t written[kPieceBuffers] = {};
    const uint8_t* ahead = nullptr; // the bytes read beyond the last piece
    uint32_t aheadLength = 0;
    for (int k = 0;; k = (k + 1) % kPieceBuffers) {
        // Buffer k may be overwritten only once its former piece is written. With pieces viewed in
        // memory the same wait keeps the queue short.
        uint32_t rc = t.writer->WaitWritten(written[k]);
        const uint8_t* piece = nullptr;
        uint32_t got = 0, lookahead = 0;
        if (rc == 0 && inMemory)
            inMemory = PKG_ViewBlockData(blocks, UINT32_MAX, &piece, &got) == kPkgOk;
        if (rc == 0 && !inMemory) {
            // Allocated only when a package has to be read, and then kept for later tracks.
            if (t.piece.data() == nullptr)
                t.piece = prefaulted::Block(size_t(kPieceBuffers) * kPieceBufferBytes);
            if (t.piece.data() == nullptr) {
                PKG_CloseBlockData(blocks);
                return kPdOutOfMemory;
            }
            uint8_t* buffer = t.piece.data() + size_t(k) * kPieceBufferBytes;
            // The carried bytes lie at the end of the other buffer, which isn't read into again
            // until the next round, so they are still intact.
            if (aheadLength != 0)
                std::memcpy(buffer, ahead, aheadLength);
            if (PKG_ReadBlockData(blocks, id, kPieceBufferBytes - aheadLength, buffer + aheadLength, &got) != kPkgOk) {
                PKG_CloseBlockData(blocks);
                return kXferUnreadable;
            }
            // A full buffer gives a piece of 262144 bytes and kLookahead bytes ahead, and the next
            // round puts those first and reads 262144 more. At the end, 1000 held bytes make a
            // piece of 1000 with nothing ahead, and the following empty read ends the loop.
            const uint32_t held = aheadLength + got;
            got = std::min(held, kPieceBytes);
            lookahead = held - got;
            piece = buffer;
            ahead = buffer + got;
            aheadLength = lookahead;
        }
        if (rc == 0 && got == 0)
            break;
        if (rc == 0)
            rc = t.writer->WriteLasting(piece, got, lookahead);
        // A failed wait at the top of the loop arrives here as well, because the steps between are
        // skipped when rc is set.
        if (rc != 0) {
            PKG_CloseBlockData(blocks);
            return MapWriterCode(rc);
        }
        // Taken after the piece is queued, so that waiting for this mark covers all of it.
        written[k] = t.writer->Mark();
    }
    if (const uint32_t rc = FinishImport()) {
        PKG_CloseBlockData(blocks);
        return rc;
    }
    // A failing close fails the import even though all the data has been copied.
    return PKG_CloseBlockData(blocks) == kPkgOk ? 0u : kXferUnreadable;
}

// Imports from the packages given to OpenTransferPackage. The same block object supplies the audio
// now and the texts later, so it is left open in t.blockHandle.
uint32_t ListedWorker()
{
    Transaction& t = T();
    uint64_t freeBytes = 0, cluster = 0;
    if (!FreeSpace(Drive(), &freeBytes, &cluster))
        return kXferUnreadable;
    PkgTrackAudioInfo info;
    if (FindInPackages(t.entryId, &t.blockHandle, &info) != 0)
        return kXferEntryNotFound;
    if (const uint32_t rc = PrepareWriter(info, freeBytes, cluster))
        return rc;
    return CopyEntry(t.blockHandle, t.entryId);
}

// Takes the audio from the file at path, while the entry must also be in a listed package, which
// is kept open for the texts. The caller's id has to match an item, because the item names the
// audio entry to look for.
uint32_t FileWorker(const char* path)
{
    Transaction& t = T();
    uint64_t freeBytes = 0, cluster = 0;
    if (!FreeSpace(Drive(), &freeBytes, &cluster))
        return kXferUnreadable;
    PkgEntryId audio;
    if (!AudioOfItem(t.entryId, &audio))
        return kXferEntryNotFound;
    t.entryId = audio;
    PkgTrackAudioInfo info;
    if (FindInPackages(audio, &t.blockHandle, &info) != 0)
        return kXferEntryNotFound;
    const uint32_t opened = PKG_OpenDescriptionFile(path, &t.streamedDescription);
    // A file without a description of its own is accepted; other failures end the import.
    if (opened != kPkgOk && opened != kPkgNoDescription)
        return kXferEntryNotFound;
    // This overwrites the info found in the listed package, so the room check and the writer go by
    // the file that is really copied.
    if (PKG_OpenBlocksFile(path, t.streamedDescription, &t.streamedBlocks) != kPkgOk ||
        PKG_GetTrackAudioInfo(t.streamedBlocks, audio, &info) != kPkgOk)
        return kXferEntryNotFound;
    if (const uint32_t rc = PrepareWriter(info, freeBytes, cluster))
        return rc;
    return CopyEntry(t.streamedBlocks, audio);
}

// Passes on the part of a chunk that belongs to the entry. With 100 bytes to skip and chunks of
// 64, the first chunk is dropped whole, and the second loses 36 bytes and gives 28 to the writer.
// Bytes after the entry's end are ignored.
uint32_t WriteChunk(const uint8_t* data, uint32_t length)
{
    Transaction& t = T();
    const uint32_t skipped = std::min(t.skip, length);
    t.skip -= skipped;
    data += skipped;
    length -= skipped;
    const uint32_t n = std::min(length, t.blockLeft);
    if (n > 0) {
        if (const uint32_t rc = t.writer->Write(data, n))
            return MapWriterCode(rc);
        t.blockLeft -= n;
    }
    return 0;
}

// Takes one chunk of a package that the caller feeds in order. The first call sets up the writer
// and the two counters, later calls only write, and the call that brings blockLeft to zero closes
// the import.
uint32_t StreamedWorker(uint32_t chunkLength, const uint8_t* chunk)
{
    Transaction& t = T();
    if (t.memoryPhase == 0) {
        uint64_t freeBytes = 0, cluster = 0;
        if (!FreeSpace(Drive(), &freeBytes, &cluster))
            return kXferUnreadable;
        // When no item names the entry, the caller's id itself serves as the audio id, so the
        // result of AudioOfItem isn't needed.
        PkgEntryId audio = t.entryId;
        AudioOfItem(t.entryId, &audio);
        PkgTrackAudioInfo info;
        if (FindInPackages(audio, &t.blockHandle, &info) != 0)
            return kXferEntryNotFound;
        // The first chunk holds the package's block table; the data follows in this and later chunks.
        if (PKG_OpenBlocksPrefix(chunkLength, chunk, t.description, &t.streamedBlocks) != kPkgOk ||
            PKG_GetTrackAudioInfo(t.streamedBlocks, audio, &info) != kPkgOk)
            return kXferEntryNotFound;
        // Only the audio info was wanted from the prefix, and the chunk it was opened on belongs
        // to the caller.
        PKG_CloseBlocks(t.streamedBlocks);
        t.streamedBlocks = nullptr;
        if (const uint32_t rc = PrepareWriter(info, freeBytes, cluster))
            return rc;
        t.entryId = audio;
        t.memoryPhase = 1;
        t.blockLeft = info.dataLength;
        t.skip = info.dataOffset;
    }
    // The first chunk comes through here as well, since the skip count is measured from the start
    // of the stream.
    if (const uint32_t rc = WriteChunk(chunk, chunkLength))
        return rc;
    // Success with data outstanding means that the next chunk is awaited. The phase stays 1 and
    // the writer stays open.
    if (t.blockLeft > 0)
        return 0;
    if (t.streamedDescription != nullptr)
        PKG_CloseDescription(t.streamedDescription);
    t.streamedDescription = nullptr;
    t.memoryPhase = 2;
    return FinishImport();
}

// The first import call of a track makes the id its entry id; later calls of a streamed import must
// name the same entry.
uint32_t TakeId(uint32_t idLength, const char* idText, bool continuing)
{
    if (idLength == 0 || idText == nullptr)
        return kXferBadId;
    PkgEntryId id;
    if (PKG_ParseCelReference(std::string(idText, idLength).c_str(), idLength, &id) != kPkgOk)
        return kXferBadId;
    if (!continuing) {
        T().entryId = id;
        return 0;
    }
    PkgEntryId audio;
    // After the first chunk entryId holds the audio id, so a caller who repeats the original entry
    // id is matched through the item list.
    return id == T().entryId || (AudioOfItem(id, &audio) && audio == T().entryId) ? 0u : kXferBadId;
}

// ---- the slots ----

uint32_t BeginTransfer(uint32_t, uint32_t flag, uint32_t* out)
{
    Transaction& t = T();
    // Returns directly and not through Fail, which would tear down the transaction that is already
    // running.
    if (TrackReaderStateWord() != kReaderIdle || t.state != State::Idle)
        return kPdBusy;
    if (flag == 0)
        return kXferBeginFlag;
    if (out == nullptr)
        return kXferNullBeginOut;
    *out = t.id;
    t.description = nullptr;
    t.progress.reset();
    t.writer.reset();
    t.idleWriter.reset();
    t.progressHandle = nullptr;
    t.tracksWritten = false;
    // The state changes only after the table is held, so a refusal here leaves the transaction
    // Idle. The table stays held over all tracks, until EndTransfer or CleanUp releases it.
    if (!HoldTable())
        return kPdBusy;
    t.tableHeld = true;
    t.state = State::Begun;
    return 0;
}

uint32_t StartTransferProgress(uint32_t id, PD_ProgressCallback callback, uintptr_t user, TransferProgressHandle** out)
{
    Transaction& t = T();
    // TrackCommitted is accepted so that a further track can follow without a new BeginTransfer.
    if (!StateIs({State::Begun, State::TrackCommitted}))
        return Fail(kPdBusy);
    if (id != t.id)
        return Fail(kPdBadDevice);
    if (out == nullptr)
        return Fail(kPdNullArgument);
    // Stored in the transaction before the reporter starts, so that Fail deletes it if the start
    // goes wrong.
    t.progressHandle = new (std::nothrow) TransferProgressHandle{callback, user};
    if (t.progressHandle == nullptr)
        return Fail(kPdOutOfMemory);
    if (ProgressReporter::Start(callback, user, 0, 1, 1, &t.progress) != 0)
        return Fail(kXferThreadFailed);
    *out = t.progressHandle;
    t.state = State::Ready;
    return 0;
}

uint32_t CheckAndLock(DeviceSlot& slot, bool changeTest)
{
    if (const uint32_t rc = CheckDevice(slot, changeTest))
        return rc;
    if (!LockCard(slot))
        return kPdLockFailed;
    // Recorded at once, so that CleanUp unlocks the card if a later step fails. The caller must
    // have set the slot before, as SelectTransferDevice does.
    T().cardLocked = true;
    return 0;
}

// Records the target list and the packages and locks the card. With items, only their fields and
// the playlist's room are checked and the audio waits for the import. Without items, the first
// track is examined now for its coding, its first bytes and the room it needs.
uint32_t OpenTransferPackage(PD_Handle target, uint32_t flag, uint32_t itemCount, const TransferTrackItem* items,
                             uint32_t, uint32_t reservedNonZero, uint32_t n, uint32_t mode, const uintptr_t* sizes,
                             const void* const* sources, uint32_t selectionKind)
{
    Transaction& t = T();
    if (t.state != State::Ready)
        return Fail(kPdBusy);
    if (target == nullptr)
        return Fail(kPdBadDevice);
    if (flag == 0)
        return Fail(kXferFlag);
    if (sources == nullptr)
        return Fail(kXferNoSources);
    sdaudio::SdPlaylistHandle* list = nullptr;
    const int slotIndex = SlotOfList(target, &list);
    if (slotIndex < 0)
        return Fail(kPdBadDevice);
    // Set before the checks, since SelectedSlot and the cleanup after a failure both depend on it.
    t.slot = slotIndex;
    t.target = list;
    t.items.assign(items != nullptr ? items : nullptr, items != nullptr ? items + itemCount : nullptr);
    t.packageCount = n;
    t.packageMode = mode;
    t.selectionKind = selectionKind;
    t.memoryPhase = 0;
    DeviceSlot& slot = *SelectedSlot();
    if (const uint32_t rc = CheckDevice(slot, true))
        return Fail(rc);
    if (reservedNonZero == 0)
        return Fail(kXferReservedZero);
    if (n == 0)
        return Fail(kXferNoSources);
    t.sizes.clear();
    t.sources.clear();
    for (uint32_t j = 0; j < n; ++j) {
        if (sources[j] == nullptr)
            return Fail(kXferNoSources);
        // A size is required for each source in both modes, though only packages in memory use it
        // later.
        if (sizes == nullptr || sizes[j] == 0)
            return Fail(kXferNullSize);
        t.sizes.push_back(sizes[j]);
        t.sources.push_back(sources[j]);
    }
    uint32_t opened = 0;
    // The description comes from the first source alone and is then used to open the blocks of all
    // the packages.
    if (mode == 1)
        opened = PKG_OpenDescriptionFile(static_cast<const char*>(sources[0]), &t.description);
    else if (mode == 0)
        opened = PKG_OpenDescriptionMemory(uint32_t(sizes[0]), sources[0], &t.description);
    else
        return Fail(kXferBadMode);
    if (opened != kPkgOk)
        return Fail(kXferPackageOpen);
    if (!LockCard(slot))
        return Fail(kPdLockFailed);
    t.cardLocked = true;
    // A list with number 0 is never counted as full here, and WriteTransferTrack appends nothing
    // to such a list.
    const bool playlistFull = list->number != 0 && sdaudio::PlaylistOf(list) != nullptr &&
                              sdaudio::PlaylistOf(list)->entryCount >= sdaudio::kMaxPlaylistEntries;
    if (itemCount > 0) {
        for (const TransferTrackItem& item : t.items) {
            if (item.audioReferenceLength == 0 || item.audioReference == nullptr || item.entryReferenceLength == 0 ||
                item.entryReference == nullptr)
                return Fail(kXferItemField);
        }
        if (playlistFull)
            return Fail(kXferPlaylistFull);
        t.state = State::PackageOpen;
        return 0;
    }
    // Without items the package's first track is checked at once.
    uint64_t freeBytes = 0, cluster = 0;
    if (!FreeSpace(slot.info.drive, &freeBytes, &cluster))
        return Fail(kXferUnreadable);
    CarfPackage* blocks = nullptr;
    const uint32_t rc = mode == 1 ? PKG_OpenBlocksFile(static_cast<const char*>(sources[0]), t.description, &blocks)
                                  : PKG_OpenBlocksMemory(uint32_t(sizes[0]), sources[0], t.description, &blocks);
    // Closes the block object on each return below. The description stays open, as it belongs to
    // the transaction.
    struct Closer {
        CarfPackage* p;
        ~Closer() { PKG_CloseBlocks(p); }
    } closer{blocks};
    PkgCounts counts;
    uint32_t idLength = 0;
    if (rc != kPkgOk || PKG_GetCounts(t.description, &counts) != kPkgOk || counts.trackIds == 0 ||
        PKG_GetTrackIdLength(t.description, 0, &idLength) != kPkgOk)
        return Fail(kXferEntryNotFound);
    std::string trackId(idLength, '\0');
    PkgEntryId entry;
    PkgTrackAudioInfo info;
    if (PKG_GetTrackId(t.description, 0, trackId.data()) != kPkgOk ||
        PKG_FindTrackById(t.description, idLength, trackId.data(), &entry) != kPkgOk ||
        PKG_GetTrackAudioInfo(blocks, entry, &info) != kPkgOk)
        return Fail(kXferEntryNotFound);
    if (info.codec != 0 && info.codec != 5 && info.codec != 10)
        return Fail(kXferBadCoding);
    uint8_t head[5];
    uint32_t got = 0;
    if (PKG_OpenBlockData(blocks, entry) != kPkgOk || PKG_ReadBlockData(blocks, entry, 5, head, &got) != kPkgOk ||
        PKG_CloseBlockData(blocks) != kPkgOk || got < 4)
        return Fail(kXferUnreadable);
    // An MPEG frame begins with eleven set bits: 0xFF 0xFB passes, because 0xFB & 0xE0 is 0xE0.
    // Codec 0 isn't tested.
    if (info.codec != 0 && !(head[0] == 0xFF && (head[1] & 0xE0) == 0xE0))
        return Fail(kXferEntryNotFound);
    unsigned parts = 0, framesPerUnit = 0;
    uint32_t frames = 0;
    const unsigned unitMs = info.codec == 10 ? 1500 : 2000;
    // A missing or negative duration is planned as 1, so that the plan is never asked for an empty
    // track.
    if (sdaudio::PlanTrack(Info(), CodingType(info.codec), info.codec == 0 ? 0 : 1, info.samplingFrequency,
                           uint32_t(info.duration > 0 ? info.duration : 1), unitMs, &parts, &framesPerUnit,
                           &frames) != sdaudio::kSdOk)
        return Fail(kXferTableFull);
    if (playlistFull)
        return Fail(kXferPlaylistFull);
    // One spare cluster is counted for each part file: 3 parts on 32768-byte clusters and 10000000
    // bytes of audio need 10098304 bytes free.
    if (freeBytes < uint64_t(parts) * cluster + info.dataLength)
        return Fail(kXferNoRoom);
    t.state = State::PackageOpen;
    return 0;
}

// The way in without a package: the target is the card's catalogue and no source is listed. An
// import call that then brings neither a chunk nor a path ends with kXferEntryNotFound.
uint32_t SelectTransferDevice(PD_DeviceInfo* device, uint32_t flag)
{
    Transaction& t = T();
    if (t.state != State::Ready)
        return Fail(kPdBusy);
    if (device == nullptr)
        return Fail(kPdBadDevice);
    if (flag == 0)
        return Fail(kXferFlag);
    const int slotIndex = SlotOfDevice(device);
    if (slotIndex < 0)
        return Fail(kPdBadDevice);
    t.slot = slotIndex;
    t.target = &Devices().slots[slotIndex].sdInfo->catalogue;
    if (const uint32_t rc = CheckAndLock(Devices().slots[slotIndex], false))
        return Fail(rc);
    t.memoryPhase = 0;
    t.packageCount = 0;
    t.state = State::DeviceSelected;
    return 0;
}

uint32_t ImportCommon(TransferProgressHandle* handle, uint32_t idLength, const char* id, bool fromFile)
{
    Transaction& t = T();
    if (handle != t.progressHandle || handle == nullptr)
        return kPdBadDevice;
    // Only a streamed import spans several calls; all others start a new entry with each call.
    const bool continuing = !fromFile && t.memoryPhase == 1;
    if (idLength == 0 || id == nullptr)
        return kXferBadId;
    if (t.selectionKind != 2)
        return kXferReserved;
    return TakeId(idLength, id, continuing);
}

uint32_t ImportPackageEntries(TransferProgressHandle* handle, uint32_t idLength, const char* id, uint32_t chunkLength,
                              const uint8_t* chunk)
{
    Transaction& t = T();
    if (!StateIs({State::PackageOpen, State::DeviceSelected, State::Importing}))
        return Fail(kPdBusy);
    // The stream is already complete, so chunks that still arrive are accepted and ignored.
    if (t.memoryPhase == 2)
        return 0;
    if (const uint32_t rc = ImportCommon(handle, idLength, id, false))
        return Fail(rc);
    // Set before the worker runs, so that a failure halfway still gets its temporary files
    // removed.
    t.entrySelected = true;
    uint32_t rc = 0;
    // A chunk selects the streamed import; without one the entry is copied whole from the listed
    // packages.
    if (chunk != nullptr)
        rc = StreamedWorker(chunkLength, chunk);
    else if (t.packageCount == 0)
        rc = kXferEntryNotFound;
    else
        rc = ListedWorker();
    if (rc != 0)
        return Fail(rc);
    t.state = State::Importing;
    return 0;
}

uint32_t ImportPackageEntriesFromFile(TransferProgressHandle* handle, uint32_t idLength, const char* id,
                                      const char* path)
{
    Transaction& t = T();
    if (!StateIs({State::PackageOpen, State::DeviceSelected, State::ImportingFromFile}))
        return Fail(kPdBusy);
    if (const uint32_t rc = ImportCommon(handle, idLength, id, true))
        return Fail(rc);
    t.entrySelected = true;
    uint32_t rc = 0;
    // A path selects the copy from that file; without one this works like ImportPackageEntries
    // without a chunk.
    if (path != nullptr)
        rc = FileWorker(path);
    else if (t.packageCount == 0)
        rc = kXferEntryNotFound;
    else
        rc = ListedWorker();
    if (rc != 0)
        return Fail(rc);
    t.state = State::ImportingFromFile;
    return 0;
}

// The track's texts from the package, as a card text record.
uint32_t ReadTexts(CardTextRecord* record)
{
    Transaction& t = T();
    PkgTrackTextRequest request;
    // The texts are fetched in two calls, first the lengths and then the contents.
    if (PKG_GetTrackTextSizes(t.blockHandle, t.entryId, &request) != kPkgOk)
        return kXferPackageOpen;
    std::array<std::string, kPkgTextSlots> texts;
    for (int s = 0; s < kPkgTextSlots; ++s) {
        // One byte more than the length is provided for each text and cut off again after the
        // second call. The strings must not be resized in between, because the request points into
        // them.
        texts[size_t(s)].assign(request.slots[s].length + 1, '\0');
        request.slots[s].buffer = texts[size_t(s)].data();
        request.slots[s].capacity = request.slots[s].length + 1;
    }
    if (PKG_GetTrackTexts(t.blockHandle, t.entryId, &request) != kPkgOk)
        return kXferPackageOpen;
    for (int s = 0; s < kPkgTextSlots; ++s)
        texts[size_t(s)].resize(request.slots[s].length);
    *record = BuildTrackText(texts, request.charset);
    if (record->code1 > 3)
        return kXferBadTextCode1;
    if (record->code2 != 0 && record->code2 != 0x81)
        return kXferBadTextCode2;
    if (!sdaudio::TrackTextValid(record->text, record->singlePositions, record->doublePositions, record->code1,
                                 record->code2))
        return kPdNullArgument;
    return 0;
}

// Enters the imported track and its texts into the loaded management information. The audio stays
// in temporary files and nothing is saved until FinishTransferTracks or a cleanup commits it.
uint32_t WriteTransferTrack(TransferProgressHandle* handle, uint32_t reserved, uint32_t takeTexts, uint32_t* r1,
                            uint32_t* r2, uint32_t* r3, uint32_t* r4, uint32_t* r5, uint32_t* r6, uint32_t* r7)
{
    Transaction& t = T();
    if (!StateIs({State::Importing, State::ImportingFromFile}))
        return Fail(kPdBusy);
    // The writer is closed only by a complete import, so a stream that still lacks chunks is
    // refused here.
    if (!t.writer || !t.writer->IsClosed())
        return Fail(kXferEntryNotFound);
    if (handle != t.progressHandle)
        return Fail(kPdBadDevice);
    // Each pointer has its own code and they are tested in this order, so with both r1 and r3 null
    // the answer is 8.
    const std::pair<uint32_t*, uint32_t> pointers[] = {{r1, 8}, {r2, 470}, {r3, 472}, {r4, 474},
                                                       {r5, 476}, {r6, 458}, {r7, 456}};
    for (const auto& [p, code] : pointers) {
        if (p == nullptr)
            return Fail(code);
    }
    if (reserved == 0)
        return Fail(kXferReservedWord);
    if (takeTexts == 0)
        return Fail(kXferTakeTexts);
    // Read before the track is added, so that bad texts leave the management information
    // untouched.
    CardTextRecord text;
    if (const uint32_t rc = ReadTexts(&text))
        return Fail(rc);

    CSdAudioInfo* info = Info();
    sdaudio::NewTrackRequest request;
    request.codingType = uint8_t(CodingType(t.audio.codec));
    request.frameKind = uint8_t(t.frameKind);
    request.codingParameter = t.codingParameter;
    request.samplingFrequency = t.audio.samplingFrequency;
    request.channels = uint8_t(t.audio.channels);
    request.totalFrames = t.writer->Frames();
    request.unitDurationMs = uint16_t(t.unitMs);
    PackIsrc(t.audio.isrc, request.isrc);
    std::vector<uint16_t> numbers;
    if (sdaudio::NextFreePartNumbers(info, t.fileCount, &numbers) != sdaudio::kSdOk)
        return Fail(kXferUnreadable);
    const auto& files = t.writer->Files();
    // Part i of the track is file i of the writer, and it gets the i-th free number. CommitTrack
    // uses the same numbers in the same order.
    for (size_t i = 0; i < files.size() && i < numbers.size(); ++i) {
        sdaudio::NewTrackPart part;
        part.number = numbers[i];
        part.firstUnitOffset = files[i].startOffset;
        part.unitSizes = files[i].unitSizes;
        request.parts.push_back(std::move(part));
    }
    sdaudio::SdTrackHandle* track = nullptr;
    const int added = sdaudio::AddTrack(info, request, &track);
    if (added != sdaudio::kSdOk)
        return Fail(added == sdaudio::kSdOutOfMemory ? uint32_t(kPdOutOfMemory) : kXferUnreadable);
    // Noted before the playlist and text steps, so that a failure there takes the track out again
    // through ForgetPendingTrack.
    t.pendingTrack = track;
    t.aobNumbers = numbers;
    if (t.target != nullptr && t.target->number != 0 && sdaudio::AppendToPlaylist(t.target, track) != sdaudio::kSdOk)
        return Fail(kXferUnreadable);
    t.tracksWritten = true;
    const int stored = sdaudio::PackAndStoreTrackText(track, text.text, text.singlePositions, text.doublePositions,
                                                      text.code1, text.code2);
    if (stored != 0) {
        t.tracksWritten = false;
        return Fail(kPdNotPrepared);
    }
    // The texts were the last use of the listed package.
    if (t.blockHandle != nullptr)
        PKG_CloseBlocks(t.blockHandle);
    t.blockHandle = nullptr;
    t.state = State::TrackWritten;
    return 0;
}

uint32_t FinishTransferTracks(TransferProgressHandle* handle)
{
    Transaction& t = T();
    if (t.state != State::TrackWritten)
        return Fail(kPdBusy);
    if (handle != t.progressHandle || handle == nullptr)
        return Fail(kPdBadDevice);
    // The next track opens its package anew, so the description isn't kept.
    if (t.description != nullptr)
        PKG_CloseDescription(t.description);
    t.description = nullptr;
    delete t.progressHandle;
    t.progressHandle = nullptr;
    // Cleared before the commit; otherwise the cleanup after a failed commit would try to commit
    // the same track again.
    t.tracksWritten = false;
    if (const uint32_t rc = CommitTrack()) {
        // Nothing of the track stays: no listed entry, no object file, no temporary file.
        sdaudio::RemoveTemporaryFiles(Drive());
        t.entrySelected = false;
        return Fail(rc);
    }
    // The card is unlocked only after the files and the management information are in place.
    if (t.cardLocked && SelectedSlot() != nullptr)
        UnlockCard(*SelectedSlot());
    t.cardLocked = false;
    // The asynchronous file is saved from the finished writer for the next PrepareWriter. The
    // writer itself goes before the reporter that its hook points to.
    if (t.writer)
        t.idleWriter = t.writer->TakeWriter();
    t.writer.reset();
    t.entrySelected = false;
    if (t.progress)
        t.progress->Stop();
    t.progress.reset();
    t.aobNumbers.clear();
    t.fileCount = 0;
    t.state = State::TrackCommitted;
    return 0;
}

// Accepted only after a committed track; in any other state it fails and cleans up.
// FinishTransferTracks has already released what belonged to the track, so only the things kept
// between tracks are left to drop.
uint32_t EndTransfer(uint32_t flag)
{
    Transaction& t = T();
    if (t.state != State::TrackCommitted)
        return Fail(kPdBusy);
    t.state = State::Idle;
    t.slot = -1;
    t.target = nullptr;
    t.idleWriter.reset();
    t.piece = prefaulted::Block();
    ReleaseTableIfHeld();
    // The transfer has ended either way; a flag other than 0 changes nothing but the returned
    // code.
    return flag == 0 ? 0u : uint32_t(kPdBadDevice);
}

// Only the id is compared. The state isn't looked at, so the answer doesn't tell whether a
// transfer is running.
uint32_t IsActiveTransfer(uint32_t id) { return id == T().id ? 0u : uint32_t(kPdNullArgument); }

// Fills the reserved entries, so that calling one returns a code instead of jumping through a null
// pointer.
uint32_t NotSupported() { return kPdNotSupported; }

TransferControlInterface MakeTable()
{
    TransferControlInterface table{};
    table.BeginTransfer = BeginTransfer;
    table.EndTransfer = EndTransfer;
    for (auto& slot : table.reserved2)
        slot = NotSupported;
    table.StartTransferProgress = StartTransferProgress;
    table.FinishTransferTracks = FinishTransferTracks;
    table.reserved9 = NotSupported;
    table.OpenTransferPackage = OpenTransferPackage;
    table.SelectTransferDevice = SelectTransferDevice;
    table.reserved12 = NotSupported;
    table.ImportPackageEntries = ImportPackageEntries;
    table.ImportPackageEntriesFromFile = ImportPackageEntriesFromFile;
    table.WriteTransferTrack = WriteTransferTrack;
    for (auto& slot : table.reserved16)
        slot = NotSupported;
    table.IsActiveTransfer = IsActiveTransfer;
    for (auto& slot : table.reserved32)
        slot = NotSupported;
    return table;
}

} // namespace

// The table is built on the first call and lives to the end of the program, so callers may keep
// the reference.
const TransferControlInterface& TransferControl()
{
    static const TransferControlInterface table = MakeTable();
    return table;
}

} // namespace cardplug
