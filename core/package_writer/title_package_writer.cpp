/*
 * Plans a whole package in memory, then writes it front to back and goes over its headers a second
 * time. WriteTitlePackage fills a Layout with the descriptor block and, for a single track, the
 * optional id list, the slides and the audio, each paired with the place its data comes from.
 * Planning also changes references in a copy of the title, so the description is made only
 * afterwards. Copying the data then settles the offsets and lengths, which the second header pass
 * stores before the file is committed.
 */
#include "core/package_writer/title_package_writer.h"

#include <cstring>

#include "core/carf/carf_header.h"
#include "core/caraf/caraf_writer.h"
#include "core/package_writer/replacing_file.h"
#include "core/util/ids.h"
#include "platform/win32.h"

namespace package_writer {

namespace {

// A file opened for reading, closed when it leaves scope.
class SourceFile {
public:
    explicit SourceFile(const std::string& path)
        : handle_(path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~SourceFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return handle_; }
    // Answers 0 also when the file is not open or its size cannot be read.
    uint64_t Size() const
    {
        LARGE_INTEGER size{};
        return Open() && GetFileSizeEx(handle_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    }

private:
    HANDLE handle_;
};

// Where a block's data is copied from: a range of a package, or a whole plain file.
struct DataSource {
    std::string path;
    // When set, offset and length are ignored and the size is read at the time of copying.
    bool wholeFile = false;
    uint64_t offset = 0;
    uint64_t length = 0;
};

// The first three vectors run in parallel by block index, so blocks are added through AddBlock,
// which extends all three.
struct Layout {
    carf::Header header;
    std::vector<carf::BlockHeader> blocks;  // descriptor first
    std::vector<DataSource> sources;        // per block; the descriptor's is unused
    std::vector<bool> skipWhenMissing;      // a slide whose source does not open keeps 0 and 0
    std::vector<uint8_t> attributes;        // written directly after the block headers
};

void NewId32(uint8_t id[carf::kIdSize])
{
    GUID guid{};
    zov::NewGuid(&guid);
    // The GUID fills the first 16 bytes and the rest stays zero.
    std::memset(id, 0, carf::kIdSize);
    std::memcpy(id, &guid, sizeof guid);
}

carf::BlockHeader BlockOf(const uint8_t* id, size_t idLength, carf::BlockType type)
{
    carf::BlockHeader block;
    std::memcpy(block.blockId, id, idLength);
    block.type = static_cast<uint16_t>(type);
    return block;
}

void AddBlock(Layout& layout, const carf::BlockHeader& block, DataSource source, bool skipWhenMissing)
{
    layout.blocks.push_back(block);
    layout.sources.push_back(std::move(source));
    layout.skipWhenMissing.push_back(skipWhenMissing);
}

// Takes over the referenced block under its own id. Unlike a slide, a reference that does not
// resolve fails the package.
bool PlanIdList(Layout& layout, const std::string& sourceReference, const PackResolver& resolve)
{
    zov::ResolvedPackUrl source;
    if (!resolve(sourceReference, source))
        return false;
    carf::BlockHeader block = BlockOf(source.blockId, carf::kIdSize, carf::BlockType::kIdList);
    block.dataLength = source.size;
    AddBlock(layout, block, DataSource{source.path, false, source.offset, source.size}, false);
    return true;
}

// The slides of the time-0 slideshow; a picture from a plain file gets a block id and a reference of
// the new package, noted in the result and in the description.
void PlanSlides(Layout& layout, caraf::Slideshow& show, const PackResolver& resolve, PackageResult& result)
{
    for (size_t i = 0; i < show.slides.size(); ++i) {
        std::string& reference = show.slides[i].imageCel;
        uint8_t packageId[carf::kIdSize];
        uint8_t blockId[carf::kIdSize] = {};
        DataSource source;
        if (zov::ParsePackUrl(reference, packageId, sizeof packageId, blockId, sizeof blockId)) {
            // The new block keeps the first 16 bytes of the parsed id, with a zero tail as in
            // NewId32. If the reference does not resolve, the source path stays empty and the
            // block gets no data.
            std::memset(blockId + 16, 0, carf::kIdSize - 16);
            zov::ResolvedPackUrl found;
            if (resolve(reference, found))
                source = DataSource{found.path, false, found.offset, found.size};
        } else {
            NewId32(blockId);
            // A picture that cannot be read now keeps its path, so the page does not lose it to an
            // empty block.
            if (SourceFile(reference).Open()) {
                // The path is copied before the next call overwrites `reference`, which is the
                // slide's own string in the title.
                source = DataSource{reference, true, 0, 0};
                zov::BuildPackUrl32(reference, layout.header.packageId, blockId);
                result.newSlideReferences.emplace_back(i, reference);
            }
        }
        // Added for every slide, readable or not, so the slide blocks match the slides in number
        // and order.
        AddBlock(layout, BlockOf(blockId, carf::kIdSize, carf::BlockType::kItem), source, true);
    }
}

// The track's audio block. Audio from a plain file is copied into a block of its own, and the
// description names that block: the package carries its audio and does not depend on the file.
bool PlanAudio(Layout& layout, const PackageRequest& request, std::string& describedReference,
               const PackResolver& resolve)
{
    // Read from the request, because describedReference belongs to the copied title and may be
    // overwritten below.
    const std::string& reference = request.title.tracks[0].audioCel;
    carf::BlockHeader block;
    DataSource source;
    zov::ResolvedPackUrl found;
    uint8_t packageId[carf::kIdSize];
    uint8_t blockId[carf::kIdSize];
    // Audio that is already in a package keeps its block id and its described reference; its data
    // is copied all the same, and the flag marks the block.
    if (zov::ParsePackUrl(reference, packageId, sizeof packageId, blockId, sizeof blockId)) {
        if (!resolve(reference, found))
            return false;
        block = BlockOf(found.blockId, carf::kIdSize, carf::BlockType::kAudio);
        block.flags = carf::kAudioFlagPackReference;
        source = DataSource{found.path, false, found.offset, found.size};
    } else {
        NewId32(blockId);
        block = BlockOf(blockId, carf::kIdSize, carf::BlockType::kAudio);
        source = DataSource{reference, true, 0, 0};
        zov::BuildPackUrl32(describedReference, layout.header.packageId, blockId);
    }
    carf::AudioFormat format;
    if (!AudioFormatOfTrack(request.audio, format))
        return false;
    // Counts this block too, so the offset is the end of the header area, where the attributes are
    // written. With a descriptor and two slides planned, n is 4 and the record starts at
    // BlockHeaderOffset(4). This holds only while the audio is the last block added and its record
    // the first attribute.
    const size_t n = layout.blocks.size() + 1;
    block.attributeOffset = static_cast<uint32_t>(carf::BlockHeaderOffset(n));
    block.attributeLength = carf::kAudioFormatRecordSize;
    carf::AppendAudioFormatRecord(format, layout.attributes);
    AddBlock(layout, block, source, false);
    return true;
}

bool CopyBlockData(ReplacingFile& out, Layout& layout, size_t index)
{
    const DataSource& source = layout.sources[index];
    carf::BlockHeader& block = layout.blocks[index];
    // Closed again on return, well before Commit: an open handle on the target would block the
    // rename when a package is written over one of its own sources.
    SourceFile file(source.path);
    if (!file.Open())
        return layout.skipWhenMissing[index];
    const uint64_t fileSize = file.Size();
    const uint64_t offset = source.wholeFile ? 0 : source.offset;
    const uint64_t length = source.wholeFile ? fileSize : source.length;
    // The range is checked against the file as it is now. A slide whose file opens but is too
    // short therefore fails the package, although one that does not open is skipped.
    if (!carf::RangeWithin(offset, length, fileSize) || length > UINT32_MAX || out.Size() > UINT32_MAX)
        return false;
    // Taken before the copy, while Size() is still the place where this block begins.
    block.dataOffset = static_cast<uint32_t>(out.Size());
    block.dataLength = static_cast<uint32_t>(length);
    return out.AppendFrom(file.Handle(), offset, length);
}

// The first call reserves the space and the second overwrites it. Both produce the same number of
// bytes because no block is added in between.
bool WriteHeaderArea(ReplacingFile& out, const Layout& layout, bool rewrite)
{
    std::vector<uint8_t> area(carf::BlockHeaderOffset(layout.blocks.size()));
    carf::EncodeHeader(layout.header, area.data());
    for (size_t i = 0; i < layout.blocks.size(); ++i)
        carf::EncodeBlockHeader(layout.blocks[i], area.data() + carf::BlockHeaderOffset(i));
    return rewrite ? out.WriteAt(0, area.data(), area.size()) : out.Append(area.data(), area.size());
}

}  // namespace

PackResolver RegistryResolver(IEventManager* eventManager)
{
    // A reference counts as resolved only when its block was found and a file path is known. The
    // lambda keeps the bare pointer, so the event manager must outlive the resolver.
    return [eventManager](std::string_view reference, zov::ResolvedPackUrl& out) {
        return zov::ResolvePackUrl(reference, out, eventManager) && out.blockFound && !out.path.empty();
    };
}

HRESULT WriteTitlePackage(const std::string& path, const PackageRequest& request, const PackResolver& resolve,
                          PackageResult& result)
{
    // Cleared first, then filled during planning, so after E_FAIL it may hold an id and slide
    // references of a package that was never written.
    result = PackageResult{};
    if (request.singleTrack && request.title.tracks.empty())
        return E_FAIL;
    caraf::Title title = request.title;
    if (title.upc.empty())
        title.upc = caraf::NewDescriptionId();
    result.upc = title.upc;

    Layout layout;
    // Must come before the planning, which builds the references to new blocks from this id.
    std::memcpy(layout.header.packageId, request.packageId, sizeof request.packageId);
    uint8_t descriptorId[carf::kIdSize];
    NewId32(descriptorId);
    // The descriptor has to be block 0: its data is written separately below, and the copy loop
    // starts at 1.
    AddBlock(layout, BlockOf(descriptorId, carf::kIdSize, carf::BlockType::kDescriptor), DataSource{}, false);

    if (request.singleTrack) {
        if (!request.sourceReference.empty() && !PlanIdList(layout, request.sourceReference, resolve))
            return E_FAIL;
        auto& shows = title.tracks[0].slideshows;
        // An index outside the list, such as -1, gives a package without slides.
        if (request.slideshowIndex >= 0 && static_cast<size_t>(request.slideshowIndex) < shows.size())
            PlanSlides(layout, shows[static_cast<size_t>(request.slideshowIndex)], resolve, result);
        // Planned last, since its attribute offset depends on the final number of blocks.
        if (!PlanAudio(layout, request, title.tracks[0].audioCel, resolve))
            return E_FAIL;
    }
    if (layout.blocks.size() > UINT16_MAX)
        return E_FAIL;
    layout.header.blockCount = static_cast<uint16_t>(layout.blocks.size());

    const std::string description = caraf::WriteTitleDescription(title);
    // Each return before Commit leaves the temporary file to this object's destructor, and the
    // target stays as it was.
    ReplacingFile out;
    if (!out.Create(path) || !WriteHeaderArea(out, layout, false) ||
        !out.Append(layout.attributes.data(), layout.attributes.size()))
        return E_FAIL;
    carf::BlockHeader& descriptor = layout.blocks[0];
    descriptor.dataOffset = static_cast<uint32_t>(out.Size());
    descriptor.dataLength = static_cast<uint32_t>(description.size());
    if (!out.Append(description.data(), description.size()))
        return E_FAIL;
    for (size_t i = 1; i < layout.blocks.size(); ++i) {
        if (!CopyBlockData(out, layout, i))
            return E_FAIL;
    }
    // CopyBlockData limits the start and the length of a block, not their sum: a block of
    // 500000000 bytes at 4000000000 passes there but ends beyond the 32-bit file length.
    if (out.Size() > UINT32_MAX)
        return E_FAIL;
    layout.header.fileLength = static_cast<uint32_t>(out.Size());
    if (!WriteHeaderArea(out, layout, true) || !out.Commit())
        return E_FAIL;
    return S_OK;
}

}  // namespace package_writer
