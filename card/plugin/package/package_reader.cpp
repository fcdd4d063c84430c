/*
 * Turns a package's bytes, from a file or from memory, into CarfPackage objects that the callers
 * query by track. One kind of object holds the description: track ids, texts, durations and audio
 * references. The other holds the audio blocks and points back to its description, so the
 * description is opened first and has to outlive the blocks. A PkgEntryId, package id plus block
 * id, joins the two sides: it finds the track's texts in one and the audio block in the other.
 * Audio bytes then flow through a single cursor per blocks object, set by PKG_OpenBlockData and
 * advanced by reads or views. The description parser is the state shared between calls, guarded by
 * its own lock.
 */
#include "card/plugin/package/package_reader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>

#include "big_endian.h"
#include "core/caraf/caraf_document.h"
#include "core/caraf/caraf_reader.h"
#include "core/caraf/cel_reference.h"
#include "core/carf/carf_source.h"
#include "platform/files/files.h"
#include "platform/kernel/handles.h"

namespace cardplug {

// The order is part of the interface: key k owns text slot 2k for the plain text and 2k + 1 for
// the romanized one. ARTIST is key 1, so its texts sit in slots 2 and 3. WalkPlaylist also fills
// slots 0 to 3 by number, so NAME and ARTIST have to stay first. Names are upper case because
// KeyIndex compares them with an upper-cased name.
const char* const kPkgTextKeyNames[kPkgTextKeys] = {
    "NAME",     "ARTIST",           "ALBUM",       "WRITER", "COMPOSER", "ARRANGER",  "PRODUCER",
    "RECORD_COMPANY", "ARTIST_MESSAGE", "PROVIDER_MESSAGE", "RELEASEDATE", "GENRE", "LABELNAME", "STUDIO",
    "CONDUCTOR", "SOLOIST", "ENGINEER", "MIXER",
};

namespace {

std::atomic<bool> g_parserUsed{false};

// One description parser for the plug-in's reads, kept from one to the next until the device layer closes:
// a check-out reads a description for every title it moves. A read on another thread while it is busy
// takes a parser of its own rather than waiting.
struct KeptParser {
    // Held for as long as the document is being parsed into or released.
    std::mutex lock;
    caraf::Document document;
};

KeptParser& Kept()
{
    // Built on first use; the language makes that first construction happen once even when two
    // threads arrive together.
    static KeptParser kept;
    return kept;
}

caraf::ReadResult ReadTitle(const std::vector<uint8_t>& text, caraf::Title& title)
{
    KeptParser& kept = Kept();
    // The guard lives until the function returns, so the kept document stays locked through the
    // whole parse. Waiting here instead would make one thread's read depend on the length of
    // another's.
    std::unique_lock<std::mutex> guard(kept.lock, std::try_to_lock);
    if (guard.owns_lock())
        return caraf::ReadTitleDescription(kept.document, text.data(), text.size(), title);
    caraf::Document own;
    return caraf::ReadTitleDescription(own, text.data(), text.size(), title);
}

constexpr uint16_t kAudioBlock = 0;
constexpr uint16_t kDescriptionBlock = 5;

std::string Upper(std::string s)
{
    // The cast matters: toupper is undefined for negative values, which a plain char can hold for
    // bytes above 127, as in Shift_JIS text.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

HANDLE OpenPackageFile(const char* path)
{
    // Other readers may share the file, but nobody can open it for writing while this handle is
    // open, so offsets taken from the header keep matching the data. The caller owns the handle.
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Closes the handle on each way out of an open call. It is declared before the FileSource that
// uses the handle, so the source is destroyed first. Copying is barred because two owners would
// close the same handle twice.
class FileCloser {
public:
    explicit FileCloser(HANDLE h) : h_(h) {}
    ~FileCloser()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    HANDLE h_;
};

// A cel reference that must parse: 100, or 310 for a refused one. An all-zero package id stands for the
// package that holds the description.
uint32_t CheckedReference(const std::string& text, const uint8_t* ownPackage, PkgEntryId* out)
{
    PkgEntryId id;
    const uint32_t rc = PKG_ParseCelReference(text.c_str(), uint32_t(text.size()), &id);
    if (rc != kPkgOk)
        return rc;
    // Filling in the holder's id is what lets such a reference match later, since FindAudioBlock
    // compares package ids before block ids.
    static const uint8_t zero[kPkgIdSize] = {};
    if (std::memcmp(id.packageId, zero, kPkgIdSize) == 0)
        std::memcpy(id.packageId, ownPackage, kPkgIdSize);
    // Written only on success, so a refused reference leaves the caller's entry as it was. Callers
    // that only want the check pass null.
    if (out != nullptr)
        *out = id;
    return kPkgOk;
}

// Only validates: the image references are not kept, but one that is refused fails the whole
// description. Slides without an image are accepted.
uint32_t CheckSlides(const std::vector<caraf::Slideshow>& shows, const uint8_t* ownPackage)
{
    for (const caraf::Slideshow& show : shows) {
        for (const caraf::Slide& slide : show.slides) {
            if (!slide.imageCel.empty() && CheckedReference(slide.imageCel, ownPackage, nullptr) != kPkgOk)
                return kPkgBadReference;
        }
    }
    return kPkgOk;
}

// The match ignores case. An unknown name gives -1, and WalkPlaylist then drops that value without
// an error.
int KeyIndex(const std::string& name)
{
    const std::string upper = Upper(name);
    for (int k = 0; k < kPkgTextKeys; ++k) {
        if (upper == kPkgTextKeyNames[k])
            return k;
    }
    return -1;
}

// Fills the package's track lists from its description's first playlist.
uint32_t WalkPlaylist(CarfPackage& pkg, const caraf::Title& title)
{
    if (!title.hasPlaylist)
        return kPkgNoPlaylist;
    for (const caraf::Track& track : title.tracks) {
        // Ids and records are pushed in playlist order. A refused reference stops the walk with
        // the earlier tracks still in the lists; the open call then leaves `opened` at 0, which
        // keeps Texts and PKG_GetTrackAudioInfo from using them.
        pkg.trackIds.push_back(track.id);
        PkgTrackRecord record;
        record.id = track.id;
        record.isrc = track.isrc;
        // These are defaults: a NAME or ARTIST entry in the track's metadata, handled below,
        // replaces them.
        record.texts[0] = track.name;
        record.texts[2] = track.artist;
        // The audio reference becomes the track's key for all later lookups. A track without one
        // keeps the record's initial entry.
        if (!track.audioCel.empty() && CheckedReference(track.audioCel, pkg.packageId, &record.entry) != kPkgOk)
            return kPkgBadReference;
        // These two references are checked but not stored.
        for (const std::string* cel : {&track.tsmCel, &track.thumbnailCel}) {
            if (!cel->empty() && CheckedReference(*cel, pkg.packageId, nullptr) != kPkgOk)
                return kPkgBadReference;
        }
        record.duration = caraf::LeadingNumber(track.durationText);
        for (const auto& [name, value] : track.metadata.metadata) {
            if (int k = KeyIndex(name); k >= 0)
                record.texts[size_t(2 * k)] = value;
        }
        for (const auto& [name, value] : track.metadata.romanized) {
            if (int k = KeyIndex(name); k >= 0)
                record.texts[size_t(2 * k + 1)] = value;
        }
        // Runs after the romanized metadata on purpose of order: where both are given, the
        // one-byte title and artist win slots 1 and 3.
        for (const auto& [tag, value] : track.metadata.userData) {
            const std::string upper = Upper(tag);
            if (upper == "SDA_TKTXTI_TTL_1BYTE")
                record.texts[1] = value;
            else if (upper == "SDA_TKTXTI_ART_1BYTE")
                record.texts[3] = value;
        }
        pkg.tracks.push_back(std::move(record));
        // Reads from `track`, as `record` has been moved from by now.
        if (CheckSlides(track.slideshows, pkg.packageId) != kPkgOk)
            return kPkgBadReference;
    }
    for (const caraf::Slideshow& show : title.playlistSlideshows) {
        ++pkg.playlistSlideshows;
        if (CheckSlides({show}, pkg.packageId) != kPkgOk)
            return kPkgBadReference;
    }
    return kPkgOk;
}

uint32_t ReadDescription(CarfPackage& pkg, carf::Source& source, bool lastDescription)
{
    g_parserUsed = true;
    carf::Package package;
    if (carf::ReadPackage(source, package) != carf::kCarfOk)
        return kPkgDamaged;
    // Has to come before WalkPlaylist, which puts this id into references that name no package of
    // their own.
    std::memcpy(pkg.packageId, package.header.packageId, kPkgIdSize);
    const carf::Block* description = nullptr;
    for (const carf::Block& block : package.blocks) {
        if (block.header.type == kDescriptionBlock) {
            description = &block;
            // With block types 5, 0, 5, a read from memory stops at the first block and a read
            // from a file goes on to the third. The pointer refers into `package.blocks`, so
            // `package` has to stay alive until the data is read.
            if (!lastDescription)
                break;
        }
    }
    if (description == nullptr)
        return kPkgNoDescription;
    std::vector<uint8_t> text;
    // The block's length comes from the package itself, so a length too large to allocate is
    // answered as a bad description instead of an exception leaving the plug-in's call.
    try {
        if (carf::ReadBlockData(source, *description, text) != carf::kCarfOk)
            return kPkgBadDescription;
    } catch (const std::bad_alloc&) {
        return kPkgBadDescription;
    }
    // The character set is settled before parsing, so a description with an encoding not on the
    // list is refused without being parsed.
    pkg.charset = DescriptionCharset(text.data(), text.size());
    if (pkg.charset == 0)
        return kPkgBadDescription;
    caraf::Title title;
    if (ReadTitle(text, title) != caraf::kReadOk)
        return kPkgBadDescription;
    return WalkPlaylist(pkg, title);
}

uint32_t ReadBlocks(CarfPackage& pkg, carf::Source& source)
{
    carf::Package package;
    if (carf::ReadPackage(source, package) != carf::kCarfOk)
        return kPkgDamaged;
    std::memcpy(pkg.packageId, package.header.packageId, kPkgIdSize);
    for (const carf::Block& block : package.blocks) {
        // An audio block lacking its audio attribute is skipped, since the format is dereferenced
        // just below. A track that refers to such a block later gets kPkgBadReference.
        if (block.header.type != kAudioBlock || !block.attributes.audio)
            continue;
        const carf::AudioFormat& f = *block.attributes.audio;
        PkgAudioBlock audio;
        std::memcpy(audio.blockId, block.header.blockId, kPkgIdSize);
        // Codec, quantization, channel and rate are kept as the package's raw codes;
        // PKG_GetTrackAudioInfo turns the last three into bits, channels and hertz.
        audio.codec = f.codec;
        audio.quantization = f.quantizationIndex;
        audio.channelIndex = f.channelCode;
        audio.rateIndex = f.sampleRateIndex;
        audio.bitRate = f.bitRate;
        audio.dataOffset = block.header.dataOffset;
        audio.dataLength = block.header.dataLength;
        pkg.audioBlocks.push_back(audio);
    }
    return kPkgOk;
}

// The result points into the object's own vector and dies with it. If two blocks share an id, the
// first is found.
const PkgAudioBlock* FindAudioBlock(const CarfPackage& blocks, const PkgEntryId& id)
{
    if (std::memcmp(id.packageId, blocks.packageId, kPkgIdSize) != 0)
        return nullptr;
    for (const PkgAudioBlock& b : blocks.audioBlocks) {
        if (std::memcmp(b.blockId, id.blockId, kPkgIdSize) == 0)
            return &b;
    }
    return nullptr;
}

// Finds a track by its audio reference, not by its id string. When several tracks use the same
// audio, the first in the playlist answers for them all.
const PkgTrackRecord* FindTrack(const CarfPackage* description, const PkgEntryId& id)
{
    if (description == nullptr)
        return nullptr;
    for (const PkgTrackRecord& t : description->tracks) {
        if (t.entry == id)
            return &t;
    }
    return nullptr;
}

// Serves both halves of a two-step exchange: without `copy` it reports the full length of each
// text, so the caller can provide buffers; with `copy` it fills them. The blocks object only leads
// to the parent, where the texts are.
uint32_t Texts(CarfPackage* blocks, const PkgEntryId& id, PkgTrackTextRequest* request, bool copy)
{
    if (blocks == nullptr)
        return kPkgDamaged;
    if (blocks->parent == nullptr || blocks->parent->opened != 1 || request == nullptr)
        return kPkgNoDescription;
    const PkgTrackRecord* track = FindTrack(blocks->parent, id);
    if (track == nullptr)
        return kPkgBadReference;
    for (int s = 0; s < kPkgTextSlots; ++s) {
        PkgTextSlot& slot = request->slots[s];
        const std::string& text = track->texts[size_t(s)];
        if (!copy) {
            slot.length = uint32_t(text.size());
            continue;
        }
        // A missing buffer counts as capacity 0. A longer text is cut: 10 bytes into a capacity of
        // 8 copies 8 and reports 8. No terminator is written, and the cut goes by bytes, so the
        // reported length is what bounds the text.
        const uint32_t n = std::min<uint32_t>(slot.buffer != nullptr ? slot.capacity : 0, uint32_t(text.size()));
        if (n != 0)
            std::memcpy(slot.buffer, text.data(), n);
        slot.length = n;
    }
    const uint32_t charset = blocks->parent->charset;
    // Codes 1 to 3 from DescriptionCharset go out unchanged, and anything else is reported as 4.
    request->charset = uint8_t(charset >= 1 && charset <= 3 ? charset : 4);
    return kPkgOk;
}

// A new, empty object stored in `out`; null (nothing stored) when memory or `out` is missing.
CarfPackage* HandOut(CarfPackage** out)
{
    // The object is stored before anything is read, so an open call that fails later has still
    // handed it over. The caller has to close it in that case too.
    if (out == nullptr)
        return nullptr;
    CarfPackage* pkg = new (std::nothrow) CarfPackage;
    if (pkg != nullptr)
        *out = pkg;
    return pkg;
}

} // namespace

CarfPackage::~CarfPackage()
{
    // Covers a package closed in the middle of a block, without PKG_CloseBlockData. The parent
    // description is not owned and is left alone.
    if (cursorFile != INVALID_HANDLE_VALUE)
        CloseHandle(cursorFile);
}

// Reads the encoding from the raw text: 1 for ISO646-US or when no encoding is named, 2 for
// Shift_JIS, 3 for ISO 8859-1, and 0 for a malformed or other value, which makes ReadDescription
// refuse the text. For example, encoding = 'Shift_JIS' skips the spaces, takes the value between
// the single quotes, upper-cases it and gives 2.
uint32_t DescriptionCharset(const uint8_t* text, size_t size)
{
    const std::string_view s(reinterpret_cast<const char*>(text), size);
    size_t p = s.find("encoding");
    if (p == std::string_view::npos)
        return 1;
    // Steps over the eight letters of "encoding".
    p += 8;
    // Skips spaces only; a tab or line break around the equals sign gives 0.
    auto skipSpaces = [&] {
        while (p < s.size() && s[p] == ' ')
            ++p;
    };
    skipSpaces();
    if (p >= s.size() || s[p] != '=')
        return 0;
    ++p;
    skipSpaces();
    if (p >= s.size() || (s[p] != '"' && s[p] != '\''))
        return 0;
    const char quote = s[p++];
    // The closing quote has to be the same character as the opening one, and the value may be at
    // most 259 characters long.
    const size_t end = s.find(quote, p);
    if (end == std::string_view::npos || end - p > 259)
        return 0;
    const std::string value = Upper(std::string(s.substr(p, end - p)));
    if (value == "SHIFT_JIS")
        return 2;
    if (value == "ISO646-US")
        return 1;
    if (value == "ISO8859-1" || value == "ISO-8859-1" || value == "ISO_8859-1")
        return 3;
    return 0;
}

uint32_t PKG_OpenDescriptionFile(const char* path, CarfPackage** out)
{
    CarfPackage* pkg = HandOut(out);
    if (pkg == nullptr)
        return kPkgOutOfMemory;
    g_parserUsed = true;
    HANDLE file = path != nullptr ? OpenPackageFile(path) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return kPkgCannotOpen;
    FileCloser closer(file);
    carf::FileSource source(file);
    if (!source.Valid())
        return kPkgCannotOpen;
    // From a file the last description block counts, from memory the first.
    const uint32_t rc = ReadDescription(*pkg, source, true);
    pkg->opened = rc == kPkgOk ? 1 : 0;
    return rc;
}

uint32_t PKG_OpenDescriptionMemory(uint32_t size, const void* data, CarfPackage** out)
{
    CarfPackage* pkg = HandOut(out);
    if (pkg == nullptr)
        return kPkgOutOfMemory;
    g_parserUsed = true;
    // Too little data is refused before the reader sees it. The bytes are needed only during this
    // call, as the object keeps no pointer to them.
    if (data == nullptr || size <= 64)
        return kPkgDamaged;
    carf::MemorySource source(static_cast<const uint8_t*>(data), size);
    const uint32_t rc = ReadDescription(*pkg, source, false);
    pkg->opened = rc == kPkgOk ? 1 : 0;
    return rc;
}

uint32_t PKG_OpenBlocksFile(const char* path, CarfPackage* description, CarfPackage** out)
{
    if (description == nullptr)
        return kPkgNoPlaylist;
    CarfPackage* pkg = HandOut(out);
    if (pkg == nullptr)
        return kPkgOutOfMemory;
    // A borrowed pointer, followed again whenever texts or audio information are asked for, so the
    // description must not be closed before those calls are done.
    pkg->parent = description;
    pkg->source = CarfPackage::Source::File;
    // Kept because the handle used here closes on return; PKG_OpenBlockData opens the file again
    // by this path.
    pkg->path = path != nullptr ? path : "";
    HANDLE file = path != nullptr ? OpenPackageFile(path) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return kPkgCannotOpen;
    FileCloser closer(file);
    carf::FileSource source(file);
    return source.Valid() ? ReadBlocks(*pkg, source) : kPkgCannotOpen;
}

uint32_t PKG_OpenBlocksMemory(uint32_t size, const void* data, CarfPackage* description, CarfPackage** out)
{
    if (description == nullptr)
        return kPkgNoPlaylist;
    CarfPackage* pkg = HandOut(out);
    if (pkg == nullptr)
        return kPkgOutOfMemory;
    pkg->parent = description;
    pkg->source = CarfPackage::Source::Memory;
    // The bytes are not copied: the caller's memory has to stay valid and unchanged until the
    // blocks are closed, since reads and views go straight to it.
    pkg->memory = static_cast<const uint8_t*>(data);
    pkg->memorySize = size;
    if (data == nullptr)
        return kPkgDamaged;
    carf::MemorySource source(pkg->memory, size);
    return ReadBlocks(*pkg, source);
}

namespace {

// The first bytes of a package, standing for the whole size its header declares.
class PrefixSource : public carf::Source {
public:
    PrefixSource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size)
    {
        // The declared size is a big-endian 32-bit number at byte 40, so 44 bytes are needed to
        // read it. It is never taken below the bytes at hand: a header that says 100 in a prefix
        // of 200 gives 200.
        declared_ = size >= 44 ? be::Load32(bytes + 40) : 0;
        if (declared_ < size)
            declared_ = size;
    }
    uint64_t Size() const override { return declared_; }
    bool ReadAt(uint64_t offset, void* out, size_t count) override
    {
        // Testing the offset first keeps the subtraction from wrapping. With a prefix of 4096
        // bytes, 100 bytes at offset 4000 are refused since only 96 remain, even if Size() reports
        // a far larger package.
        if (offset > size_ || count > size_ - offset)
            return false;
        std::memcpy(out, bytes_ + offset, count);
        return true;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    uint64_t declared_ = 0;
};

} // namespace

uint32_t PKG_OpenBlocksPrefix(uint32_t size, const void* data, CarfPackage* description, CarfPackage** out)
{
    if (description == nullptr)
        return kPkgNoPlaylist;
    CarfPackage* pkg = HandOut(out);
    if (pkg == nullptr)
        return kPkgOutOfMemory;
    // Only the parent is recorded, with no path or memory for the data cursor: the object serves
    // lookups of texts and audio information. The prefix itself is not needed after the call.
    pkg->parent = description;
    if (data == nullptr)
        return kPkgDamaged;
    PrefixSource source(static_cast<const uint8_t*>(data), size);
    return ReadBlocks(*pkg, source);
}

uint32_t PKG_CloseDescription(CarfPackage* description)
{
    if (description == nullptr)
        return kPkgNoPlaylist;
    // Blocks opened with this description still point to it, so they should be closed first.
    delete description;
    return kPkgOk;
}

uint32_t PKG_CloseBlocks(CarfPackage* blocks)
{
    if (blocks == nullptr)
        return kPkgDamaged;
    // The destructor also closes a block file that is still open. The description stays open and
    // remains the caller's to close.
    delete blocks;
    return kPkgOk;
}

uint32_t PKG_GetCounts(CarfPackage* description, PkgCounts* out)
{
    if (description == nullptr || out == nullptr)
        return kPkgNoPlaylist;
    *out = PkgCounts{};
    out->trackIds = uint32_t(description->trackIds.size());
    out->playlistSlideshows = description->playlistSlideshows;
    return kPkgOk;
}

uint32_t PKG_GetTrackIdLength(CarfPackage* description, uint32_t position, uint32_t* length)
{
    if (description == nullptr || length == nullptr)
        return kPkgNoPlaylist;
    if (position >= description->trackIds.size()) {
        *length = 0;
        // Length 0 alone does not mark a bad position, as an empty id has that length too; the
        // result code tells them apart.
        return kPkgBadPosition;
    }
    *length = uint32_t(description->trackIds[position].size());
    return kPkgOk;
}

uint32_t PKG_GetTrackId(CarfPackage* description, uint32_t position, char* destination)
{
    if (description == nullptr || destination == nullptr)
        return kPkgNoPlaylist;
    if (position >= description->trackIds.size())
        return kPkgBadPosition;
    const std::string& id = description->trackIds[position];
    // Writes exactly the id's bytes with no terminator. The caller sizes the buffer with
    // PKG_GetTrackIdLength for the same position.
    std::memcpy(destination, id.data(), id.size());
    return kPkgOk;
}

uint32_t PKG_FindTrackById(CarfPackage* description, uint32_t length, const char* id, PkgEntryId* out)
{
    if (description == nullptr || out == nullptr)
        return kPkgNoPlaylist;
    for (const PkgTrackRecord& t : description->tracks) {
        // Only the shorter of the two lengths is compared, and the first track that agrees wins:
        // "T1" with length 2 matches a track "T10" if that comes first. A length of 0 matches the
        // first track.
        const size_t n = std::min<size_t>(length, t.id.size());
        if (n == 0 || (id != nullptr && std::memcmp(t.id.data(), id, n) == 0)) {
            *out = t.entry;
            return kPkgOk;
        }
    }
    *out = PkgEntryId{};
    return kPkgNoSuchId;
}

uint32_t PKG_GetTrackTextSizes(CarfPackage* blocks, const PkgEntryId& id, PkgTrackTextRequest* request)
{
    return Texts(blocks, id, request, false);
}

uint32_t PKG_GetTrackTexts(CarfPackage* blocks, const PkgEntryId& id, PkgTrackTextRequest* request)
{
    return Texts(blocks, id, request, true);
}

uint32_t PKG_GetTrackAudioInfo(CarfPackage* blocks, const PkgEntryId& id, PkgTrackAudioInfo* info)
{
    if (blocks == nullptr || info == nullptr)
        return kPkgDamaged;
    // Without an opened description the duration and ISRC fields are left untouched, so the caller
    // should set them beforehand.
    if (blocks->parent != nullptr && blocks->parent->opened == 1) {
        const PkgTrackRecord* track = FindTrack(blocks->parent, id);
        info->duration = track != nullptr ? track->duration : 0;
        std::string isrc;
        if (track != nullptr) {
            // Separators are dropped, so "US-ABC-99-00001" becomes "USABC9900001".
            for (char c : track->isrc) {
                if (c != ' ' && c != '-')
                    isrc.push_back(c);
            }
        }
        std::memset(info->isrc, 0, sizeof info->isrc);
        // The code is copied only when it fills the field exactly, without a terminator; a code of
        // another length leaves the field zeroed.
        if (isrc.size() == sizeof info->isrc)
            std::memcpy(info->isrc, isrc.data(), sizeof info->isrc);
    }
    // The description's part is already written at this point, so a kPkgBadReference result can
    // come with a duration and ISRC filled in.
    const PkgAudioBlock* b = FindAudioBlock(*blocks, id);
    if (b == nullptr)
        return kPkgBadReference;
    static constexpr uint32_t kRates[] = {48000, 44100, 32000, 24000, 22050, 16000};
    info->codec = b->codec;
    // Codes 0, 1 and 2 give 16, 20 and 24 bits; a higher code gives 0, meaning not known. Channels
    // and sampling frequency use 0 in the same way.
    info->bitsPerSample = b->quantization <= 2 ? 16 + 4 * b->quantization : 0;
    info->channels = b->channelIndex <= 1 ? b->channelIndex + 1 : 0;
    info->samplingFrequency = b->rateIndex < 6 ? kRates[b->rateIndex] : 0;
    info->bitRate = b->bitRate;
    info->dataOffset = b->dataOffset;
    info->dataLength = b->dataLength;
    return kPkgOk;
}

// Sets the object's one cursor on a block, replacing the block that was open before. Two blocks
// can't be read side by side through the same object.
uint32_t PKG_OpenBlockData(CarfPackage* blocks, const PkgEntryId& id)
{
    if (blocks == nullptr)
        return kPkgDamaged;
    const PkgAudioBlock* b = FindAudioBlock(*blocks, id);
    if (b == nullptr)
        return kPkgBadReference;
    // Done only after the block is found, so an unknown id leaves the current cursor as it was.
    if (blocks->cursorFile != INVALID_HANDLE_VALUE) {
        CloseHandle(blocks->cursorFile);
        blocks->cursorFile = INVALID_HANDLE_VALUE;
    }
    switch (blocks->source) {
    case CarfPackage::Source::File:
        blocks->cursorFile = OpenPackageFile(blocks->path.c_str());
        if (blocks->cursorFile == INVALID_HANDLE_VALUE)
            return kPkgCannotOpen;
        break;
    case CarfPackage::Source::Memory:
        // The sum is made in 64 bits, as offset and length near the 32-bit limit would otherwise
        // wrap and pass the check.
        if (uint64_t(b->dataOffset) + b->dataLength > blocks->memorySize)
            return kPkgCannotOpen;
        break;
    case CarfPackage::Source::None:
        return kPkgCannotOpen;
    }
    blocks->cursorPosition = b->dataOffset;
    blocks->cursorRemaining = b->dataLength;
    // No seek is made here; the first read does it.
    blocks->cursorFileAtPosition = false;
    return kPkgOk;
}

// The id is not used: the bytes come from the block that PKG_OpenBlockData chose last. A block of
// 100 bytes read with a count of 64 gives 64, then 36, then 0 with kPkgOk, which marks the end.
uint32_t PKG_ReadBlockData(CarfPackage* blocks, const PkgEntryId&, uint32_t count, void* buffer, uint32_t* read)
{
    if (blocks == nullptr)
        return kPkgDamaged;
    if (read == nullptr || (buffer == nullptr && count != 0))
        return kPkgNoSource;
    *read = 0;
    if (blocks->cursorRemaining == 0)
        return kPkgOk;
    const uint32_t n = std::min(count, blocks->cursorRemaining);
    switch (blocks->source) {
    case CarfPackage::Source::File: {
        if (blocks->cursorFile == INVALID_HANDLE_VALUE)
            return kPkgCannotOpen;
        // Reads that follow one another go on from the handle's own position, so only the first
        // read, or one after a failure, pays for a seek.
        if (!blocks->cursorFileAtPosition) {
            LARGE_INTEGER to;
            to.QuadPart = blocks->cursorPosition;
            if (!SetFilePointerEx(blocks->cursorFile, to, nullptr, FILE_BEGIN))
                return kPkgSeekFailed;
        }
        DWORD got = 0;
        // A failed read leaves the file's position unknown: the next read seeks again.
        blocks->cursorFileAtPosition = false;
        if (!ReadFile(blocks->cursorFile, buffer, n, &got, nullptr))
            return 0;
        blocks->cursorFileAtPosition = true;
        // Advances by the bytes received, not those asked for, so a short read goes on at the
        // right place next time.
        blocks->cursorPosition += got;
        blocks->cursorRemaining -= got;
        *read = got;
        return kPkgOk;
    }
    case CarfPackage::Source::Memory:
        if (uint64_t(blocks->cursorPosition) + n > blocks->memorySize)
            return kPkgCannotOpen;
        std::memcpy(buffer, blocks->memory + blocks->cursorPosition, n);
        blocks->cursorPosition += n;
        blocks->cursorRemaining -= n;
        *read = n;
        return kPkgOk;
    case CarfPackage::Source::None:
        break;
    }
    return kPkgNoSource;
}

// Hands out a pointer into the caller's own package memory instead of copying, so it works for
// memory packages only and the view lasts as long as that memory. It shares the cursor with
// PKG_ReadBlockData: bytes viewed are not read again. At the end of the block the view is null and
// the length 0, with kPkgOk.
uint32_t PKG_ViewBlockData(CarfPackage* blocks, uint32_t count, const uint8_t** view, uint32_t* length)
{
    if (blocks == nullptr)
        return kPkgDamaged;
    if (view == nullptr || length == nullptr || blocks->source != CarfPackage::Source::Memory)
        return kPkgNoSource;
    *view = nullptr;
    *length = 0;
    const uint32_t n = std::min(count, blocks->cursorRemaining);
    if (n == 0)
        return kPkgOk;
    if (uint64_t(blocks->cursorPosition) + n > blocks->memorySize)
        return kPkgCannotOpen;
    *view = blocks->memory + blocks->cursorPosition;
    *length = n;
    blocks->cursorPosition += n;
    blocks->cursorRemaining -= n;
    return kPkgOk;
}

uint32_t PKG_CloseBlockData(CarfPackage* blocks)
{
    if (blocks == nullptr)
        return kPkgDamaged;
    if (blocks->cursorFile != INVALID_HANDLE_VALUE)
        CloseHandle(blocks->cursorFile);
    // The cursor is reset in full, so this can be called again or without an open block, and a
    // later read reports 0 bytes until another block is opened.
    blocks->cursorFile = INVALID_HANDLE_VALUE;
    blocks->cursorPosition = 0;
    blocks->cursorRemaining = 0;
    blocks->cursorFileAtPosition = false;
    return kPkgOk;
}

uint32_t PKG_ParseCelReference(const char* text, uint32_t length, PkgEntryId* out)
{
    if (out == nullptr)
        return kPkgBadReference;
    *out = PkgEntryId{};
    // A missing text is accepted and yields the cleared id; only a missing `out` or a text that
    // starts with '?' is refused.
    if (text == nullptr)
        return kPkgOk;
    const std::string_view view(text, length);
    if (!view.empty() && view[0] == '?')
        return kPkgBadReference;
    const caraf::CelReference ref = caraf::ParseCelReference(view, nullptr);
    // Other forms also return kPkgOk but leave the id cleared, so success alone does not mean that
    // a block was named.
    if (ref.form == caraf::CelForm::kPackageAndBlock || ref.form == caraf::CelForm::kNoMark) {
        std::memcpy(out->packageId, ref.packageId, kPkgIdSize);
        std::memcpy(out->blockId, ref.blockId, kPkgIdSize);
    }
    return kPkgOk;
}

uint32_t PKG_ResetParser()
{
    g_parserUsed = false;
    return kPkgOk;
}

// The XML library stays up for the process (other modules parse too); only the plug-in's kept parser and
// its memory go. The flag records whether a description was read.
uint32_t PKG_ShutdownParser()
{
    {
        KeptParser& kept = Kept();
        // Waits for a read that is using the kept parser, whose document must not be released
        // under it. A read that starts meanwhile fails its try-lock and uses a parser of its own.
        const std::lock_guard<std::mutex> guard(kept.lock);
        kept.document.Release();
    }
    g_parserUsed = false;
    return kPkgOk;
}

} // namespace cardplug
