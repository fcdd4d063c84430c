/*
 * Takes packages one at a time, registers their blocks, creates streams for their audio and links
 * streams to the library's titles. SetHost comes first, since the event manager, and through it
 * the registry, is obtained from the library. ImportPackage then walks the block table through the
 * reader operations a derived class supplies, and hands a description, if there is one, to
 * ReadDescriptor. Streams of a package without a description are kept across packages until
 * FinishImport matches them to tracks. One member list holds the streams of the current package,
 * another the kept ones, and each list owns a reference to what it holds.
 */
#include "plugins/importer/package_importer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "big_endian.h"
#include "core/carf/carf_attributes.h"
#include "core/carf/carf_format.h"
#include "core/carf/carf_header.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "core/util/text_utils.h"
#include "event_manager_events.h"

namespace importer {
namespace {

// The 32-byte id fills header bytes 8 to 39, ahead of the block count at 44.
constexpr size_t kPackageIdOffset = 8;
constexpr size_t kBlockCountOffset = 44;
constexpr uint16_t kTagAudioFormat = 0;
constexpr uint16_t kTagText = 0x4001;
constexpr int32_t kErrorNotCarf = 4;
constexpr int32_t kErrorBlockOutsideFile = 5;
constexpr size_t kMaxJoinedPath = 260;
// An attribute area is only read when it fits in memory sensibly; packages keep a few records there.
constexpr uint32_t kMaxAttributeArea = 1u << 20;

// SetFormat's arguments from the audio format bytes (codec, format byte, rate index, kbit/s).
struct FormatArguments {
    int32_t rate, bits, channels, a, b;
};

// Codes found in the tables are translated and others pass through as they are. For a codec other
// than kMp3VariableRate, format byte 0x21, rate index 1 and bit rate 128 give 44100, 24 bits, 2
// channels, a = 128000 and b = 0. With kMp3VariableRate the last two swap, so b carries the
// 128000. A rate index of 9 would come out as a rate of 9.
FormatArguments FormatFromBytes(const uint8_t format[4])
{
    static constexpr int32_t kRates[] = {48000, 44100, 32000, 24000, 22050, 16000};
    static constexpr int32_t kBits[] = {16, 20, 24};
    const uint8_t codec = format[0];
    const int32_t quantization = format[1] >> 4;
    const int32_t channelCode = format[1] & 0x0F;
    const int32_t bitRate = format[3] * 1000;
    FormatArguments out{};
    out.rate = format[2] < 6 ? kRates[format[2]] : format[2];
    out.bits = quantization < 3 ? kBits[quantization] : quantization;
    // Codes 1 and 2 both give two channels; 6 gives six.
    out.channels = channelCode == 0 ? 1 : channelCode == 1 ? 2 : channelCode;
    const bool variableRate = codec == static_cast<uint8_t>(carf::AudioCodec::kMp3VariableRate);
    out.a = variableRate ? 0 : bitRate;
    out.b = variableRate ? bitRate : 0;
    return out;
}

}  // namespace

CPackageImporter::CPackageImporter(const ModelFactories& model, StreamFactories streams)
    : model_(model), streams_(std::move(streams))
{
}

// packageStreams_ is normally empty here, since ImportPackage drains it before returning;
// keptStreams_ holds its references until now.
CPackageImporter::~CPackageImporter()
{
    for (IAspOperation* stream : keptStreams_)
        stream->Release();
    for (IAspOperation* stream : packageStreams_)
        stream->Release();
}

// The library is stored without AddRef, so it must outlive its use here. Passing null detaches the
// importer, after which no events are fired.
HRESULT CPackageImporter::SetHost(IContentLibrary* library)
{
    library_ = library;
    eventManager_ = nullptr;
    if (library_ != nullptr)
        library_->GetEventManager(&eventManager_);
    return S_OK;
}

void CPackageImporter::FireError(int32_t code, const char* path)
{
    if (eventManager_ == nullptr)
        return;
    AspErrorEvent record{code, 0, zov::NarrowToBstr(path ? path : "")};
    eventManager_->FireEvent(kEventError, &record);
    // The text is freed as soon as FireEvent returns, so a receiver that needs it longer must copy
    // it.
    SysFreeString(record.text);
}

// An unknown codec and a failing factory both give null. Otherwise the caller owns the one
// reference.
IAspOperation* CPackageImporter::CreateStreamForKind(uint8_t codec)
{
    const auto found = streams_.find(codec);
    return found == streams_.end() ? nullptr : Make(found->second);
}

// The size must pass both the fixed limit and the package's own size before the vector grows, so a
// block claiming 2 MiB of attributes is refused unread. Both import methods rule out size 0 before
// coming here.
bool CPackageImporter::ReadAttributeArea(int32_t block, uint32_t size, std::vector<uint8_t>& out)
{
    uint32_t packageSize = 0;
    if (size > kMaxAttributeArea || GetPackageSize(&packageSize) != S_OK || size > packageSize)
        return false;
    out.resize(size);
    return ReadAttribute(0, out.data(), size, block) == S_OK;
}

// Records are taken in file order up to the first unknown tag, and what was found before it stays
// in the result. A text followed by an unknown tag therefore yields both hasText and
// stoppedAtOtherTag. An area that cannot be read yields the flag alone.
CPackageImporter::AttributeWalk CPackageImporter::WalkAttributes(int32_t block, uint32_t attributeSize)
{
    AttributeWalk walk;
    std::vector<uint8_t> area;
    carf::Attributes attributes;
    // A damaged area ends the walk as a record of another tag would: nothing of it is believed. The size
    // is judged before anything is allocated for it.
    if (!ReadAttributeArea(block, attributeSize, area) ||
        carf::ReadAttributes(area.data(), area.size(), attributes) != carf::kCarfOk) {
        walk.stoppedAtOtherTag = true;
        return walk;
    }
    for (const carf::AttributeRecord& record : attributes.records) {
        const uint8_t* body = area.data() + record.bodyOffset;
        if (record.tag == kTagAudioFormat) {
            std::memcpy(walk.format, body, sizeof walk.format);
        } else if (record.tag == kTagText) {
            walk.text.assign(reinterpret_cast<const char*>(body), record.bodyLength);  // a later text wins
            walk.hasText = true;
        } else {
            walk.stoppedAtOtherTag = true;
            break;
        }
    }
    return walk;
}

// The package id, registry and stream list are members that the helpers read during the walk, so
// one import must finish before the next begins. Once the package has been opened, each way out
// closes it.
HRESULT CPackageImporter::ImportPackage(const char* path, int32_t param, int32_t cookie)
{
    if (OpenPackage(path) != S_OK)
        return S_OK;

    uint32_t packageSize = 0;
    GetPackageSize(&packageSize);
    uint8_t header[carf::kHeaderSize] = {};
    const bool headerRead = ReadPackageHeader(header, sizeof header) == S_OK;
    if (!headerRead || std::memcmp(header, carf::kMagic, sizeof carf::kMagic) != 0) {
        FireError(kErrorNotCarf, path);
        ClosePackage();
        return E_NOTIMPL;
    }

    std::memcpy(packageId_.data(), header + kPackageIdOffset, packageId_.size());
    sourceReference_.clear();
    // Cleared so that a failed query does not leave the previous package's registry in use.
    registry_ = nullptr;
    if (eventManager_ != nullptr) {
        IPackageRegistry* registry = nullptr;
        if (eventManager_->GetPackageRegistry(&registry) == S_OK && registry != nullptr) {
            registry_ = registry;
            registry_->AddPackage(packageId_.data(), 32, path, registryValue_);
        }
    }

    int32_t descriptorBlock = 0;
    uint32_t descriptorSize = 0;
    uint32_t audioOffset = 0;
    uint32_t audioSize = 0;
    bool refused = false;
    // Content files whose writer was handed no content id gave their audio block the id list's zero id.
    // The audio keeps the entry then, since the track's reference names it; the id list, which nothing
    // else can reach, is not taken as the title's source.
    std::vector<PackageId> audioIds;
    PackageId sourceBlockId{};
    const int32_t count = be::Load16(header + kBlockCountOffset);
    // From the last block to the first: of several blocks of one type, the first one in the file is kept.
    for (int32_t i = count - 1; i >= 0 && !refused; --i) {
        uint8_t bytes[carf::kBlockHeaderSize];
        if (ReadBlockHeader(bytes, sizeof bytes, i) != S_OK) {
            // A block header that cannot be read lies outside the file.
            FireError(kErrorBlockOutsideFile, path);
            // Blocks further on in the file have already been registered and announced; refusing
            // stops the walk but does not take those back.
            refused = true;
            break;
        }
        carf::BlockHeader block;
        carf::DecodeBlockHeader(bytes, block);
        if (!carf::RangeWithin(block.dataOffset, block.dataLength, packageSize)) {
            FireError(kErrorBlockOutsideFile, path);
            refused = true;
            break;
        }
        PackageId blockId;
        std::memcpy(blockId.data(), block.blockId, blockId.size());
        const bool audio = static_cast<carf::BlockType>(block.type) == carf::BlockType::kAudio;
        if (audio)
            audioIds.push_back(blockId);
        switch (static_cast<carf::BlockType>(block.type)) {
        case carf::BlockType::kAudio:
            // Each audio block overwrites these two, yet each playable one still gets a stream of
            // its own.
            audioOffset = block.dataOffset;
            audioSize = block.dataLength;
            ImportAudioBlock(i, bytes, block.blockId, block.attributeOffset, block.attributeLength, param);
            break;
        case carf::BlockType::kItem:
            ImportItemBlock(i, path, block.blockId, block.attributeOffset, block.attributeLength);
            break;
        case carf::BlockType::kDescriptor:
            // Only noted here. ReadDescriptor needs the audio offset and size and the package's
            // streams, and those may come from a block not visited yet.
            descriptorBlock = i;
            descriptorSize = block.dataLength;
            break;
        case carf::BlockType::kIdList:
            // Whether this reference stands is settled after the loop, because an audio block with
            // the same id may still follow in the walk.
            zov::BuildPackUrl32(sourceReference_, packageId_.data(), block.blockId);
            sourceBlockId = blockId;
            break;
        default:
            break;
        }
        // audioIds knows just the audio blocks visited so far, those further on in the file. With
        // audio in block 2 and an id list of the same id in block 0, the list is visited last and
        // gets no entry.
        const bool sharesAudioId =
            !audio && std::find(audioIds.begin(), audioIds.end(), blockId) != audioIds.end();
        if (registry_ != nullptr && !sharesAudioId) {
            // The two hooks let a derived reader register another position or size; by default
            // both values pass through unchanged.
            registry_->AddEntry(packageId_.data(), 32, block.blockId, 32, GetBlockDataPosition(block.dataOffset, i),
                                GetBlockDataSize(block.dataLength, i));
        }
    }

    // By now audioIds is complete, so the position of the id list relative to the audio no longer
    // matters.
    if (!sourceReference_.empty() && std::find(audioIds.begin(), audioIds.end(), sourceBlockId) != audioIds.end())
        sourceReference_.clear();

    HRESULT result = S_OK;
    if (refused) {
        result = E_NOTIMPL;
    } else {
        currentTitle_ = nullptr;
        currentTrack_ = nullptr;
        // A size of 0 means either no descriptor block or an empty one, and both take the other
        // branch. The result of ReadDescriptor is not passed on: a package whose description fails
        // still counts as handled.
        if (descriptorSize != 0) {
            ReadDescriptor(path, descriptorBlock, param, audioOffset, audioSize, cookie);
        } else {
            // These streams wait for FinishImport. They need a reference of their own because the
            // loop below gives up the package's.
            for (IAspOperation* stream : packageStreams_) {
                stream->AddRef();
                keptStreams_.push_back(stream);
            }
        }
    }
    for (IAspOperation* stream : packageStreams_)
        stream->Release();
    packageStreams_.clear();
    ClosePackage();
    return result;
}

// Turns one audio block into an initialised, announced stream. The text, if any, is registered
// before the stream is considered, so it is recorded even though no stream is made.
void CPackageImporter::ImportAudioBlock(int32_t block, const uint8_t* header, const uint8_t* blockId,
                                        uint32_t attributeOffset, uint32_t attributeSize, int32_t param)
{
    AttributeWalk walk;
    if (attributeOffset != 0 && attributeSize != 0) {
        walk = WalkAttributes(block, attributeSize);
        if (walk.hasText && registry_ != nullptr)
            registry_->AddEntryText(packageId_.data(), 32, blockId, 32, walk.text.c_str());
    }
    // A block that carries a text is not played from the package.
    if (walk.hasText)
        return;
    // A block without attributes leaves the format bytes at zero and so asks for codec 0.
    IAspOperation* stream = CreateStreamForKind(walk.format[0]);
    if (stream == nullptr)
        return;
    std::string reference;
    zov::BuildPackUrl32(reference, packageId_.data(), blockId);
    stream->Init(reference.c_str(), eventManager_, param);
    // A walk that stopped early is not used for the format, and the stream keeps whatever Init
    // gave it. Four zero bytes would mean 48000, 16 bits, one channel, a = 0 and b = 0.
    if (attributeOffset != 0 && !walk.stoppedAtOtherTag) {
        const FormatArguments format = FormatFromBytes(walk.format);
        stream->SetFormat(format.rate, format.bits, format.channels, format.a, format.b);
    }
    // This reference belongs to packageStreams_. The one that came from creation is held until the
    // end of the method, so the stream outlives the hook and the event, and is then released.
    stream->AddRef();
    packageStreams_.push_back(stream);
    OnAudioBlock(packageId_.data(), header);
    if (eventManager_ != nullptr) {
        // Announced only after Init and SetFormat, so receivers see a configured stream. The
        // record lends the pointer; a receiver that keeps it must add a reference.
        StreamAddedEvent record{stream};
        eventManager_->FireEvent(kEventStreamAdded, &record);
    }
    stream->Release();
}

// Registers the files that an item block names beside the package. A damaged area is passed over
// without an error event, and each text record is judged by itself, so one bad path does not stop
// the others.
void CPackageImporter::ImportItemBlock(int32_t block, const char* path, const uint8_t* blockId,
                                       uint32_t attributeOffset, uint32_t attributeSize)
{
    if (attributeOffset == 0 || attributeSize == 0 || registry_ == nullptr)
        return;
    std::vector<uint8_t> area;
    carf::Attributes attributes;
    if (!ReadAttributeArea(block, attributeSize, area) ||
        carf::ReadAttributes(area.data(), area.size(), attributes) != carf::kCarfOk)
        return;
    const std::string packagePath(path ? path : "");
    const size_t folderEnd = packagePath.find_last_of("/\\");
    for (const carf::AttributeRecord& record : attributes.records) {
        if (record.tag != kTagText)
            continue;
        const std::string text(reinterpret_cast<const char*>(area.data() + record.bodyOffset), record.bodyLength);
        // "prefix://sub/name.jpg" names "sub/name.jpg" beside the package file.
        const size_t separator = text.find_first_of("/\\");
        // In the example the first separator is at index 7, so the relative part starts at 9, past
        // both slashes. A text too short for that, such as "a/", is skipped, which also keeps
        // substr within range. A package path without a folder registers nothing.
        if (folderEnd == std::string::npos || separator == std::string::npos || separator + 2 > text.size())
            continue;
        const std::string relative = text.substr(separator + 2);
        // The test looks for two dots anywhere, so a name such as "a..b.jpg" is refused too. The
        // colon test rules out drive letters.
        if (relative.find("..") != std::string::npos || relative.empty() || relative[0] == '/' ||
            relative[0] == '\\' || relative.find(':') != std::string::npos)
            continue;  // an entry that would leave the package's folder is not registered
        const std::string folder = packagePath.substr(0, folderEnd);
        char joined[kMaxJoinedPath + 1] = {};
        if (zov::JoinPath(joined, sizeof joined, folder.c_str(), relative.c_str()))
            registry_->AddEntryText(packageId_.data(), 32, blockId, 32, joined);
    }
}

// Links each kept stream to the title whose track it belongs to, using the stream's description as
// the track's path. Waiting until the scan ends means the track may come from a package imported
// after the stream's own. A stream without a match is skipped and the rest go on.
HRESULT CPackageImporter::FinishImport()
{
    // The scan is over: the parser and the buffer kept for its descriptions go until the next scan.
    document_.Release();
    // descriptorRoom_ tells how large this buffer is, so the two must be reset together.
    descriptorBytes_.reset();
    descriptorRoom_ = 0;
    if (library_ == nullptr)
        return S_OK;
    for (IAspOperation* stream : keptStreams_) {
        BSTR description = nullptr;
        if (stream->GetDescription(&description) != S_OK) {
            // The string may have been left null; SysFreeString accepts that.
            SysFreeString(description);
            continue;
        }
        std::string reference;
        zov::BstrToNarrow(description, reference);
        SysFreeString(description);
        ITrack* track = nullptr;
        if (library_->FindTrackByPath(reference.c_str(), &track) != S_OK || track == nullptr)
            continue;
        ITitle* title = nullptr;
        if (library_->FindTitleOfTrack(track, &title) == S_OK && title != nullptr)
            title->AddLinkedStream(stream);
    }
    return S_OK;
}

}  // namespace importer
