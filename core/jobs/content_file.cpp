/*
 * Builds a container file in two passes around audio that is appended from outside. Setup stores
 * the texts and items; Create writes the header area, description, id list and items, and leaves
 * the file open for the audio. Finish measures that audio, works out its playing time and writes
 * the header area and description again over the first ones. This works because the header area
 * has the same size in both passes. The data lies in the order of the block headers, an order that
 * HeaderArea and ItemBlockHeader share.
 */
#include "core/jobs/content_file.h"

#include <algorithm>
#include <cstring>

#include "big_endian.h"
#include "core/caraf/caraf_writer.h"
#include "core/caraf/tick_ids.h"
#include "core/carf/carf_attributes.h"
#include "core/carf/carf_header.h"
#include "core/carf/carf_id_list.h"
#include "core/util/bstr_text.h"
#include "core/util/hex_ids.h"
#include "core/util/ids.h"
#include "core/util/mpeg_audio_header.h"
#include "little_endian.h"
#include "platform/debug/debug.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"

namespace zov {
namespace {

// HeaderArea places the items this many bytes after the start of the id list, so it must equal
// what EncodeIdList produces for the single id that Create stores.
constexpr uint32_t kIdListSize = 40;
constexpr uint8_t kDescriptionIdByte = 0xF1;
constexpr uint8_t kItemIdByte = 0xF3;
constexpr uint16_t kPictureWidth = 640;
constexpr uint16_t kPictureHeight = 480;
// The description writes the duration as eight digits; a longer one would shift everything after it.
constexpr uint32_t kMaxDurationMs = 99999999;
constexpr int kMaxNameCounter = 10000;

// The GUID fills the first 16 bytes, its integer fields in little-endian order; the rest of the id
// stays zero.
void GuidBytes(uint8_t out[carf::kIdSize])
{
    GUID guid;
    NewGuid(&guid);
    std::memset(out, 0, carf::kIdSize);
    le::Store32(out, guid.Data1);
    le::Store16(out + 4, guid.Data2);
    le::Store16(out + 6, guid.Data3);
    std::memcpy(out + 8, guid.Data4, 8);
}

std::string Hex(const uint8_t* id)
{
    std::string text;
    AppendHex(id, carf::kIdSize, carf::kIdSize, text);
    return text;
}

// Item 2 gets the id F3 02 followed by zeros. HeaderArea and Description both use this function,
// so the slide references in the text match the ids in the block headers.
void ItemBlockId(size_t index, uint8_t out[carf::kIdSize])
{
    std::memset(out, 0, carf::kIdSize);
    out[0] = kItemIdByte;
    out[1] = static_cast<uint8_t>(index);
}

bool Exists(const std::string& path)
{
    FILE* file = win_fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

// Creates `path` only when no file has that name; the exclusive create is what keeps two writers apart.
// `taken` tells a name in use from a folder that cannot hold the file at all.
bool CreateExclusively(const std::string& path, bool* taken = nullptr)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Read at once, because a later system call may replace the error code.
        const DWORD error = GetLastError();
        if (taken != nullptr)
            *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return false;
    }
    // The handle is not needed any longer: the existence of the empty file is what reserves the
    // name.
    CloseHandle(file);
    return true;
}

// Stereo is coded as 1 and three to six channels as their own number; mono and every other count
// become 0.
uint8_t ChannelCodeOf(int32_t channels)
{
    if (channels == 2)
        return 1;
    if (channels >= 3 && channels <= 6)
        return static_cast<uint8_t>(channels);
    return 0;
}

uint8_t SampleRateIndexOf(int32_t rate)
{
    uint8_t index = 0;
    // A rate that is not positive, or that has no index, falls back to index 0.
    return rate > 0 && carf::SampleRateIndex(static_cast<uint32_t>(rate), index) ? index : 0;
}

uint32_t NonNegative(int32_t value) { return value > 0 ? static_cast<uint32_t>(value) : 0; }

// Whether `id` is the fixed id of the description, the id list or an item: an audio block given such an
// id would share its registry entry with that block, and whichever the reader registers last would win.
// An operation that reports no content id leaves 32 zero bytes, the id list's own id.
bool IsFixedContentFileBlockId(const uint8_t id[carf::kIdSize])
{
    // The fixed ids carry information in their first two bytes only, so a single nonzero byte
    // after these already rules them out.
    const bool restZero = std::all_of(id + 2, id + carf::kIdSize, [](uint8_t byte) { return byte == 0; });
    if (!restZero)
        return false;
    return (id[0] == 0 && id[1] == 0) || (id[0] == kDescriptionIdByte && id[1] == 0) || id[0] == kItemIdByte;
}

bool WriteAt(FILE* file, uint64_t offset, const void* bytes, size_t count)
{
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, count, file) == count;
}

}  // namespace

const char* ContentTypeCode(int32_t kind)
{
    switch (kind) {
    case 0: return "CDA";
    case 1: return "AAC";
    case 2: return "MP3";
    case 3: return "SDA";
    default: return "UNK";
    }
}

std::string NewContentId(int32_t kind)
{
    char id[16];
    // The remainder keeps the number at seven digits, so the id has 12 characters every time: kind
    // 1 at a clock of 123456789 gives ZVAAC3456789. Finish depends on that constant length when it
    // rewrites the description. The number starts again after 10,000,000 ms, a little under three
    // hours.
    std::snprintf(id, sizeof id, "ZV%s%07u", ContentTypeCode(kind), static_cast<unsigned>(GetTickCount() % 10000000u));
    return id;
}

uint32_t FramesToMilliseconds(uint64_t frameCount, uint32_t samplesPerFrame, uint32_t sampleRate)
{
    if (sampleRate == 0)
        return 0;
    // Multiplying in 64 bits before dividing loses no precision on the way: 1000 frames of 1152
    // samples at 48000 Hz give 24000 ms. A time beyond 32 bits is capped, not wrapped.
    const uint64_t ms = frameCount * samplesPerFrame * 1000u / sampleRate;
    return static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
}

uint8_t AudioBitRateByte(uint32_t bitRate, uint32_t channels, uint32_t sampleRate, uint64_t frameCount,
                         uint64_t audioLength, uint32_t samplesPerFrame)
{
    uint64_t kbits = 0;
    if (channels == 0) {
        // Without a channel count the rate is split as if there were two channels.
        kbits = bitRate / 2000u;
    } else if (bitRate != 0 || frameCount == 0) {
        // 128000 bit/s over 2 channels gives 64. A rate of 0 without frames also comes here and
        // gives 0, which keeps the average below from dividing by a playing time of zero.
        kbits = bitRate / (channels * 1000u);
    } else {
        if (sampleRate == 0 || samplesPerFrame == 0)
            return 0;
        const double ms = static_cast<double>(frameCount) * samplesPerFrame * 1000.0 / sampleRate;
        // Bits per millisecond equal kbit/s: 480000 bytes over 24000 ms make 160, which is 80 for
        // each of 2 channels.
        kbits = static_cast<uint64_t>(static_cast<double>(audioLength) * 8.0 / ms / channels);
    }
    // Capped so that a high rate does not wrap round to a small byte.
    return static_cast<uint8_t>(std::min<uint64_t>(kbits, 255));
}

// Only an unused reservation is deleted here. After a successful Create the temporary file stays
// on disk until Finish moves it or DeleteOutput removes it.
CZovContentFile::~CZovContentFile()
{
    CloseFile();
    ReleaseReservation();
}

std::string CZovContentFile::MakeFileName(const char* folder)
{
    std::string base = folder != nullptr ? folder : "";
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02u%02u%02u%02u%02u%02u", now.wYear % 100u, unsigned{now.wMonth},
                  unsigned{now.wDay}, unsigned{now.wHour}, unsigned{now.wMinute}, unsigned{now.wSecond});
    base += stamp;

    // reserved_ holds a single name, so an earlier reservation must go before a new one is made;
    // otherwise its file would be left behind.
    ReleaseReservation();
    std::string name = base + ".sdi";
    // Tries the bare time stamp first, then the suffixes _00, _01 and so on. Two jobs that start
    // within the same second get the same stamp, and the exclusive create sends the second one on
    // to the next suffix.
    for (int counter = 0; counter <= kMaxNameCounter; ++counter) {
        // Starts as true so that an existing final file, for which no create is attempted, leads
        // to the next suffix and does not end the loop.
        bool taken = true;
        if (!Exists(name) && CreateExclusively(name + ".part", &taken)) {
            reserved_ = name + ".part";
            return name;
        }
        if (!taken)
            break;  // the folder cannot hold the file; Create will say so

        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02d", counter);
        name = base + suffix + ".sdi";
    }
    return name;
}

bool CZovContentFile::MakeFileName(BSTR* out, const char* folder)
{
    const std::string name = MakeFileName(folder);
    if (out != nullptr)
        *out = NarrowToBstr(name);
    return true;
}

bool CZovContentFile::Setup(const char* path, const char* name, const char* romanizedName, const char* artist,
                            const char* romanizedArtist, const std::vector<std::string>& items, int32_t kind,
                            bool withDescription)
{
    path_ = path != nullptr ? path : "";
    name_ = name != nullptr ? name : "";
    romanizedName_ = romanizedName != nullptr ? romanizedName : "";
    artist_ = artist != nullptr ? artist : "";
    romanizedArtist_ = romanizedArtist != nullptr ? romanizedArtist : "";
    items_ = items;
    kind_ = kind;
    withDescription_ = withDescription;
    return true;
}

uint32_t CZovContentFile::BlockCount() const
{
    // The 2 stands for the id list and the audio, so three items with a description make 6 blocks.
    return static_cast<uint32_t>(items_.size()) + 2 + (withDescription_ ? 1 : 0);
}

// Depends only on the number of items and the description flag, not on any data size, which is why
// the second pass fits over the first. The flag passed to Finish must therefore equal the one
// passed to Setup.
uint32_t CZovContentFile::HeaderAreaSize() const
{
    return static_cast<uint32_t>(carf::kHeaderSize + carf::kBlockHeaderSize * BlockCount() +
                                 carf::kPictureFormatRecordSize * items_.size() + carf::kAudioFormatRecordSize);
}

// When `final` is false, the data offsets, data lengths and audio format are left as placeholders.
// When it is true, they come from the sizes that Create and Finish recorded. Attribute offsets
// follow from the block count alone, so both passes set them.
std::vector<uint8_t> CZovContentFile::HeaderArea(bool final, const ContentAudioFormat* format) const
{
    const uint32_t blocks = BlockCount();
    const uint32_t headerArea = HeaderAreaSize();
    const uint32_t attributes = static_cast<uint32_t>(carf::kHeaderSize + carf::kBlockHeaderSize * blocks);
    const uint32_t idList = headerArea + descriptionLength_;
    uint64_t itemsTotal = 0;
    for (uint32_t size : itemSizes_)
        itemsTotal += size;

    // Covers the fixed header and the block headers only. The attribute records are appended
    // behind them, pictures first and audio last, and must keep that order to match the attribute
    // offsets set below.
    std::vector<uint8_t> area(attributes);
    carf::Header header;
    std::memcpy(header.packageId, packageId_, carf::kIdSize);
    header.blockCount = static_cast<uint16_t>(blocks);
    header.blockHeaderLength = carf::kContentFileBlockHeaderLength;
    if (final)
        header.fileLength = static_cast<uint32_t>(idList + kIdListSize + itemsTotal + audioLength_);
    carf::EncodeHeader(header, area.data());

    size_t index = 0;
    // Each call fills the next header slot, so the order of the calls is the order of the blocks
    // in the file.
    auto put = [&](const carf::BlockHeader& block) {
        carf::EncodeBlockHeader(block, area.data() + carf::BlockHeaderOffset(index++));
    };
    if (withDescription_) {
        carf::BlockHeader block;
        block.blockId[0] = kDescriptionIdByte;
        block.type = static_cast<uint16_t>(carf::BlockType::kDescriptor);
        if (final)
            block.dataOffset = headerArea, block.dataLength = descriptionLength_;
        put(block);
    }
    {
        carf::BlockHeader block;
        block.type = static_cast<uint16_t>(carf::BlockType::kIdList);
        if (final)
            block.dataOffset = idList, block.dataLength = kIdListSize;
        put(block);
    }
    // Items lie back to back behind the id list: with the list at 1000 and sizes of 500 and 300,
    // they start at 1040 and 1540, and the audio at 1840.
    uint64_t itemOffset = idList + kIdListSize;
    for (size_t i = 0; i < items_.size(); ++i) {
        carf::BlockHeader block;
        ItemBlockId(i, block.blockId);
        block.type = static_cast<uint16_t>(carf::BlockType::kItem);
        if (final && i < itemSizes_.size()) {
            block.dataOffset = static_cast<uint32_t>(itemOffset);
            block.dataLength = itemSizes_[i];
            itemOffset += itemSizes_[i];
        }
        block.attributeOffset = static_cast<uint32_t>(attributes + carf::kPictureFormatRecordSize * i);
        block.attributeLength = carf::kPictureFormatRecordSize;
        put(block);
    }
    {
        carf::BlockHeader block;
        std::memcpy(block.blockId, audioBlockId_, carf::kIdSize);
        block.type = static_cast<uint16_t>(carf::BlockType::kAudio);
        block.flags = carf::kAudioFlagPackReference;
        if (final) {
            block.dataOffset = static_cast<uint32_t>(idList + kIdListSize + itemsTotal);
            block.dataLength = static_cast<uint32_t>(audioLength_);
        }
        block.attributeOffset = static_cast<uint32_t>(attributes + carf::kPictureFormatRecordSize * items_.size());
        block.attributeLength = carf::kAudioFormatRecordSize;
        put(block);
    }

    for (size_t i = 0; i < items_.size(); ++i)
        carf::AppendPictureFormatRecord({0, 0, kPictureWidth, kPictureHeight}, area);

    carf::AudioFormat audio{0, 0, 1, 1, 0};
    if (final && format != nullptr) {
        audio.codec = codec_;
        audio.channelCode = ChannelCodeOf(format->channels);
        audio.sampleRateIndex = SampleRateIndexOf(format->sampleRate);
        // samplesPerFrame_ must already hold the value that DurationMs found, because the average
        // for a variable rate is computed from it.
        audio.bitRate = AudioBitRateByte(NonNegative(format->bitRate), NonNegative(format->channels),
                                         NonNegative(format->sampleRate), NonNegative(format->frameCount),
                                         audioLength_, samplesPerFrame_);
    }
    carf::AppendAudioFormatRecord(audio, area);
    return area;
}

// Create passes a duration of 0 and Finish the real one. The audio reference is built from the
// current audioBlockId_, so a content id adopted in Finish gets into the text only with the second
// pass.
std::string CZovContentFile::Description(uint32_t durationMs) const
{
    caraf::ContentFileDescription file;
    LocalTimeString(file.creationDate);
    file.name = name_;
    file.artist = artist_;
    file.romanizedName = romanizedName_;
    file.romanizedArtist = romanizedArtist_;
    file.isrc = NewContentId(kind_);
    file.audioCel = Hex(packageId_) + "?" + Hex(audioBlockId_);
    file.durationMs = static_cast<int32_t>(std::min(durationMs, kMaxDurationMs));
    for (size_t i = 0; i < items_.size(); ++i) {
        uint8_t id[carf::kIdSize];
        ItemBlockId(i, id);
        file.slideCels.push_back(Hex(packageId_) + "?" + Hex(id));
    }
    caraf::TickIdSource ids;
    return caraf::WriteContentFileDescription(file, ids);
}

// Appends the item at the current position of file_. An empty item succeeds with a size of 0.
bool CZovContentFile::CopyItem(const std::string& item, uint32_t* size)
{
    FILE* source = win_fopen(item.c_str(), "rb");
    if (source == nullptr)
        return false;
    std::vector<uint8_t> buffer(1 << 16);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), source);
        if (got == 0)
            break;
        if (std::fwrite(buffer.data(), 1, got, file_) != got) {
            ok = false;
            break;
        }
        total += got;
    }
    // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
    // apart. The total must also fit the 32-bit data length of a block header.
    ok = ok && !std::ferror(source) && total <= UINT32_MAX;
    std::fclose(source);
    *size = static_cast<uint32_t>(total);
    return ok;
}

void CZovContentFile::CloseFile()
{
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

void CZovContentFile::ReleaseReservation()
{
    if (!reserved_.empty())
        DeleteFileA(reserved_.c_str());
    reserved_.clear();
}

// Uses the file that MakeFileName reserved if it belongs to this path, and otherwise creates it
// exclusively, failing when the name is in use. Any later failure closes and deletes the temporary
// file, so a failed Create leaves no partial output.
bool CZovContentFile::Create()
{
    CloseFile();
    const std::string temporary = TemporaryPath();
    if (reserved_ != temporary) {
        ReleaseReservation();
        if (!CreateExclusively(temporary))
            return false;
    }
    reserved_.clear();  // from here on the temporary file is this writer's output
    file_ = win_fopen(temporary.c_str(), "wb");
    if (file_ == nullptr) {
        DeleteFileA(temporary.c_str());
        return false;
    }

    GuidBytes(packageId_);
    GuidBytes(audioBlockId_);
    descriptionLength_ = 0;
    // CopyItem's sizes are appended below, so sizes from an earlier Create would shift every item
    // offset that Finish computes.
    itemSizes_.clear();
    audioLength_ = 0;
    samplesPerFrame_ = 1024;

    bool ok = true;
    const std::vector<uint8_t> area = HeaderArea(false, nullptr);
    ok = std::fwrite(area.data(), 1, area.size(), file_) == area.size();
    if (ok && withDescription_) {
        const std::string text = Description(0);
        descriptionLength_ = static_cast<uint32_t>(text.size());
        ok = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    }
    std::vector<uint8_t> idList;
    if (ok) {
        carf::IdList list;
        list.ids.push_back({});
        ok = carf::EncodeIdList(list, idList) && std::fwrite(idList.data(), 1, idList.size(), file_) == idList.size();
    }
    for (size_t i = 0; ok && i < items_.size(); ++i) {
        uint32_t size = 0;
        ok = CopyItem(items_[i], &size);
        itemSizes_.push_back(size);
    }
    // Pushes out the buffered bytes, so a write error that fwrite has not reported yet makes
    // Create fail before any audio is added.
    if (ok)
        ok = std::fflush(file_) == 0;
    const long position = ok ? std::ftell(file_) : -1;
    if (!ok || position < 0) {
        CloseFile();
        DeleteFileA(temporary.c_str());
        return false;
    }
    audioStart_ = static_cast<uint64_t>(position);
    return true;
}

// For MP3 the first four audio bytes decide the frame size: 1152 samples for version 1, 576 for
// version 2. No audio, another codec or an unrecognised header gives a duration of 0.
uint32_t CZovContentFile::DurationMs(FILE* file, const ContentAudioFormat& format)
{
    samplesPerFrame_ = 1024;
    if (audioLength_ == 0)
        return 0;
    const uint32_t rate = NonNegative(format.sampleRate);
    const uint32_t frames = NonNegative(format.frameCount);
    if (codec_ == static_cast<uint8_t>(carf::AudioCodec::kAac))
        return FramesToMilliseconds(frames, 1024, rate);
    if (codec_ != static_cast<uint8_t>(carf::AudioCodec::kMp3ConstantRate) &&
        codec_ != static_cast<uint8_t>(carf::AudioCodec::kMp3VariableRate))
        return 0;
    uint8_t header[4] = {};
    const long back = std::ftell(file);
    const bool read = audioLength_ >= sizeof header && std::fseek(file, static_cast<long>(audioStart_), SEEK_SET) == 0 &&
                      std::fread(header, 1, sizeof header, file) == sizeof header;
    // Puts the caller's position back. A stream opened for update also needs a seek between a read
    // and a following write.
    if (back >= 0)
        std::fseek(file, back, SEEK_SET);
    int32_t version = 0;
    int32_t length = 0;
    if (read && ParseMpegAudioHeader(&version, header, &length) && (version == 1 || version == 2)) {
        samplesPerFrame_ = version == 1 ? 1152 : 576;
        return FramesToMilliseconds(frames, samplesPerFrame_, rate);
    }
    OutputDebugStringA("What type mp3 ? DATA\n");
    return 0;
}

bool CZovContentFile::Finish(bool withDescription, const uint8_t contentId[carf::kIdSize],
                             const ContentAudioFormat& format)
{
    // The codec is settled first because both DurationMs and HeaderArea read it; variable-rate MP3
    // gets a code of its own.
    codec_ = format.codec;
    if (codec_ == static_cast<uint8_t>(carf::AudioCodec::kMp3ConstantRate) && format.variableRate != 0)
        codec_ = static_cast<uint8_t>(carf::AudioCodec::kMp3VariableRate);
    withDescription_ = withDescription;
    // Without an open file there is nothing to complete, and that counts as success.
    if (file_ == nullptr)
        return true;

    // A content id that names another block of the file is not taken: the audio keeps its own new id, so
    // the track's reference reaches the audio and not that block.
    if (contentId != nullptr && !IsFixedContentFileBlockId(contentId))
        std::memcpy(audioBlockId_, contentId, carf::kIdSize);
    std::fflush(file_);
    // Whatever lies beyond audioStart_ counts as audio. The seek makes the result independent of
    // where the stream was left.
    std::fseek(file_, 0, SEEK_END);
    const long end = std::ftell(file_);
    audioLength_ = end >= 0 && static_cast<uint64_t>(end) > audioStart_ ? static_cast<uint64_t>(end) - audioStart_ : 0;
    CloseFile();

    const std::string temporary = TemporaryPath();
    // This mode keeps the existing content, so the items and the audio stay in place while the
    // parts before them are overwritten.
    FILE* file = win_fopen(temporary.c_str(), "r+b");
    if (file == nullptr) {
        // Keep what was written, with its first-pass header area, under the final name.
        MoveFileExA(temporary.c_str(), path_.c_str(), 0);
        return false;
    }
    // Must run before HeaderArea, which needs the samplesPerFrame_ that this call sets.
    const uint32_t duration = DurationMs(file, format);
    const std::vector<uint8_t> area = HeaderArea(true, &format);
    bool ok = WriteAt(file, 0, area.data(), area.size());
    if (ok && withDescription_) {
        const std::string text = Description(duration);
        // Every id in the text keeps its length, so the rewrite fits exactly; anything else would overwrite
        // the id list, and the first pass's text stays instead.
        if (text.size() == descriptionLength_)
            ok = WriteAt(file, area.size(), text.data(), text.size());
    }
    // The flush and the close stand before `ok` in their conditions so that they run even after a
    // failed write.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    // With flags of 0 the move fails if the final name already exists, so another file is not
    // replaced and the output stays under its temporary name.
    if (!MoveFileExA(temporary.c_str(), path_.c_str(), 0))
        return false;
    return ok;
}

// The file is closed first because Windows normally refuses to delete a file that is still open.
// An empty path is skipped, since the temporary name would then be just ".part".
void CZovContentFile::DeleteOutput()
{
    CloseFile();
    ReleaseReservation();
    if (!path_.empty()) {
        DeleteFileA(TemporaryPath().c_str());
        DeleteFileA(path_.c_str());
    }
}

// Each length holds the buffer's capacity on entry and the number of bytes copied on return. The
// audio header built here carries only the id, type and flags. Finish may replace the audio id, so
// the result can differ before and after it.
bool CZovContentFile::ReadBlockHeader(uint8_t* packageId, uint32_t* packageIdLength, uint8_t* blockHeader,
                                      uint32_t* blockHeaderLength) const
{
    if (packageId != nullptr && packageIdLength != nullptr) {
        *packageIdLength = std::min<uint32_t>(*packageIdLength, carf::kIdSize);
        std::memcpy(packageId, packageId_, *packageIdLength);
    }
    if (blockHeader != nullptr && blockHeaderLength != nullptr) {
        uint8_t header[carf::kBlockHeaderSize];
        carf::BlockHeader block;
        std::memcpy(block.blockId, audioBlockId_, carf::kIdSize);
        block.type = static_cast<uint16_t>(carf::BlockType::kAudio);
        block.flags = carf::kAudioFlagPackReference;
        carf::EncodeBlockHeader(block, header);
        *blockHeaderLength = std::min<uint32_t>(*blockHeaderLength, carf::kBlockHeaderSize);
        std::memcpy(blockHeader, header, *blockHeaderLength);
    }
    return true;
}

// The header comes from a first-pass HeaderArea, so it has the id, the type and the attribute
// location, but no data offset or length.
bool CZovContentFile::ItemBlockHeader(uint32_t item, uint8_t* out, uint32_t length) const
{
    if (out == nullptr || item >= items_.size())
        return false;
    // Skips the id list and, if present, the description: item 0 is block 2 with a description and
    // block 1 without.
    const uint32_t number = item + (withDescription_ ? 2 : 1);
    const std::vector<uint8_t> area = HeaderArea(false, nullptr);
    const size_t offset = carf::BlockHeaderOffset(number);
    if (offset + carf::kBlockHeaderSize > area.size())
        return false;
    std::memcpy(out, area.data() + offset, std::min<uint32_t>(length, carf::kBlockHeaderSize));
    return true;
}

}  // namespace zov
