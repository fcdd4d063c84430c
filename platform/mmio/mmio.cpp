/*
 * Reads RIFF chunks from a file or a memory block behind an HMMIO handle. mmioOpenA puts a byte
 * source in the kernel handle table, and the calls that take the handle look it up and share its
 * one position. mmioDescend reads a chunk header and leaves the position behind it, mmioRead takes
 * the data from there, and mmioAscend jumps past the chunk. The MMCKINFO that mmioDescend fills is
 * needed again for mmioAscend and for bounding a search inside that chunk.
 */
#include "platform/mmio/mmio.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "little_endian.h"
#include "platform/files/open_file.h"
#include "platform/files/files.h"

namespace {

// The byte source under one HMMIO: a file object or a memory block, with a 64-bit position.
class RiffSource : public platform::kernel::KernelObject {
public:
    explicit RiffSource(std::shared_ptr<platform::files::FileObject> file) : file_(std::move(file)) {}
    // Copies the block, so the caller's buffer is not needed after the open.
    RiffSource(const char* data, size_t size) : memory_(data, data + size) {}

    // Reads up to `size` bytes at the position; false on an I/O error.
    bool Read(void* out, size_t size, size_t* got) {
        *got = 0;
        if (file_) {
            // Seeks before each read, so position_ alone decides where reading goes on, and
            // mmioSeek and the chunk functions need only set that number.
            if (file_->Seek(static_cast<int64_t>(position_), FILE_BEGIN, nullptr) != ERROR_SUCCESS) return false;
            DWORD done = 0;
            if (file_->Read(out, static_cast<DWORD>(size), &done) != ERROR_SUCCESS) return false;
            *got = done;
        } else {
            // A position past the end counts as nothing left, which also keeps the subtraction
            // from wrapping.
            const uint64_t left = position_ < memory_.size() ? memory_.size() - position_ : 0;
            *got = static_cast<size_t>(std::min<uint64_t>(left, size));
            if (*got != 0) std::memcpy(out, memory_.data() + position_, *got);
        }
        position_ += *got;
        return true;
    }

    bool Size(uint64_t* size) {
        if (!file_) {
            *size = memory_.size();
            return true;
        }
        return file_->GetSize(size) == ERROR_SUCCESS;
    }

    uint64_t position_ = 0;

private:
    std::shared_ptr<platform::files::FileObject> file_;
    std::vector<char> memory_;
};

std::shared_ptr<RiffSource> SourceOf(HMMIO mmio) {
    return platform::kernel::LookupHandleAs<RiffSource>(reinterpret_cast<HANDLE>(mmio));
}

// Reads the chunk header at the position into `chunk` (and the form type of RIFF/LIST chunks).
bool ReadChunkHeader(RiffSource& source, MMCKINFO* chunk) {
    unsigned char header[8];
    size_t got = 0;
    const uint64_t start = source.position_;
    if (!source.Read(header, 8, &got) || got != 8) return false;
    chunk->ckid = le::Load32(header);
    chunk->cksize = le::Load32(header + 4);
    chunk->fccType = 0;
    chunk->dwFlags = 0;
    if (start + 8 > 0xFFFFFFFFull) return false;  // offsets are 32-bit in MMCKINFO
    chunk->dwDataOffset = static_cast<DWORD>(start + 8);
    // The data of these chunks begins with a four-byte type, which is consumed here: for a RIFF
    // chunk at 0, dwDataOffset is 8 and the position ends at 12, on the first inner chunk.
    if (chunk->ckid == FOURCC_RIFF || chunk->ckid == FOURCC_LIST) {
        unsigned char type[4];
        if (!source.Read(type, 4, &got) || got != 4) return false;
        chunk->fccType = le::Load32(type);
    }
    return true;
}

// The offset just past a chunk, its odd size padded to even.
uint64_t ChunkEnd(const MMCKINFO& chunk) {
    // Data at 20 ends at 26 for a size of 5 as well as 6. The sum is 64-bit because offset and
    // size together can exceed 32 bits.
    return static_cast<uint64_t>(chunk.dwDataOffset) + chunk.cksize + (chunk.cksize & 1u);
}

}  // namespace

HMMIO mmioOpenA(LPSTR name, MMIOINFO* info, DWORD flags) {
    auto fail = [&](UINT error) {
        if (info != nullptr) info->wErrorRet = error;
        return static_cast<HMMIO>(nullptr);
    };
    if ((flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0) return fail(MMIOERR_CANNOTWRITE);
    std::shared_ptr<RiffSource> source;
    if (info != nullptr && info->fccIOProc == FOURCC_MEM) {
        if (info->pchBuffer == nullptr || info->cchBuffer < 0) return fail(MMSYSERR_INVALPARAM);
        source = std::make_shared<RiffSource>(info->pchBuffer, static_cast<size_t>(info->cchBuffer));
    } else {
        if (name == nullptr) return fail(MMSYSERR_INVALPARAM);
        const DWORD share = (flags & 0x70) == MMIO_DENYWRITE || (flags & 0x70) == 0x10 ? FILE_SHARE_READ
                                                                                       : FILE_SHARE_READ | FILE_SHARE_WRITE;
        std::shared_ptr<platform::files::FileObject> file;
        const DWORD error = platform::files::OpenFile(name, GENERIC_READ, share, OPEN_EXISTING, 0, &file, nullptr);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return fail(MMIOERR_FILENOTFOUND);
        if (error != ERROR_SUCCESS) return fail(MMIOERR_CANNOTOPEN);
        source = std::make_shared<RiffSource>(std::move(file));
    }
    if (info != nullptr) info->wErrorRet = MMSYSERR_NOERROR;
    return reinterpret_cast<HMMIO>(platform::kernel::InsertHandle(std::move(source)));
}

MMRESULT mmioClose(HMMIO mmio, UINT) {
    if (!SourceOf(mmio)) return MMSYSERR_INVALHANDLE;
    platform::kernel::RemoveHandle(reinterpret_cast<HANDLE>(mmio));
    return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG size) {
    auto source = SourceOf(mmio);
    // A null buffer is accepted only for a size of 0.
    if (!source || size < 0 || (buffer == nullptr && size > 0)) return -1;
    size_t got = 0;
    if (!source->Read(buffer, static_cast<size_t>(size), &got)) return -1;
    return static_cast<LONG>(got);
}

LONG mmioSeek(HMMIO mmio, LONG offset, int origin) {
    auto source = SourceOf(mmio);
    if (!source) return -1;
    int64_t base = 0;
    if (origin == SEEK_CUR) {
        base = static_cast<int64_t>(source->position_);
    } else if (origin == SEEK_END) {
        uint64_t size = 0;
        if (!source->Size(&size)) return -1;
        base = static_cast<int64_t>(size);
    } else if (origin != SEEK_SET) {
        return -1;
    }
    // Computed in 64 bits, then held to what a LONG can return. From position 100, SEEK_CUR with
    // -120 gives -20, so the call returns -1 and the position stays at 100. A target past the end
    // is accepted.
    const int64_t target = base + offset;
    if (target < 0 || target > 0x7FFFFFFF) return -1;
    source->position_ = static_cast<uint64_t>(target);
    return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO mmio, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) {
    auto source = SourceOf(mmio);
    if (!source) return MMSYSERR_INVALHANDLE;
    if (chunk == nullptr) return MMSYSERR_INVALPARAM;
    // A search stays inside the parent's data (its form type included).
    const uint64_t limit = parent != nullptr ? static_cast<uint64_t>(parent->dwDataOffset) + parent->cksize : UINT64_MAX;
    // chunk carries the request in and the result out: the wanted id and type are taken before the
    // loop, and only a match overwrites it.
    const FOURCC wantedId = (flags & MMIO_FINDRIFF) != 0 ? FOURCC_RIFF
                            : (flags & MMIO_FINDLIST) != 0 ? FOURCC_LIST
                                                            : chunk->ckid;
    // Without a find flag the chunk at the position is taken, whatever its id.
    const bool searching = (flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    const bool matchType = (flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    const FOURCC wantedType = chunk->fccType;
    for (;;) {
        const uint64_t start = source->position_;
        // The whole header must lie inside the parent. With data at 8 and size 100 the limit is
        // 108, so a chunk may start at 100 but not at 101.
        if (start + 8 > limit) return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO found{};
        if (!ReadChunkHeader(*source, &found)) return MMIOERR_CHUNKNOTFOUND;
        if (!searching || (found.ckid == wantedId && (!matchType || found.fccType == wantedType))) {
            *chunk = found;
            return MMSYSERR_NOERROR;
        }
        const uint64_t next = ChunkEnd(found);
        // A chunk that runs past the parent ends the search, which keeps it out of the data that
        // follows the parent.
        if (next <= start || next > limit) return MMIOERR_CHUNKNOTFOUND;
        source->position_ = next;
    }
}

MMRESULT mmioAscend(HMMIO mmio, MMCKINFO* chunk, UINT) {
    auto source = SourceOf(mmio);
    if (!source) return MMSYSERR_INVALHANDLE;
    if (chunk == nullptr) return MMSYSERR_INVALPARAM;
    // Works from the chunk's offset and size alone, so it does not matter how much of the data was
    // read.
    source->position_ = ChunkEnd(*chunk);
    return MMSYSERR_NOERROR;
}

FOURCC mmioStringToFOURCCA(LPCSTR text, UINT flags) {
    char c[4] = {' ', ' ', ' ', ' '};
    // Text shorter than four characters keeps the trailing spaces: "fmt" becomes "fmt ", or "FMT "
    // with flag 0x10. Null gives four spaces.
    for (int i = 0; i < 4 && text != nullptr && text[i] != '\0'; ++i) {
        c[i] = (flags & 0x10) != 0 && text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    }
    return mmioFOURCC(c[0], c[1], c[2], c[3]);
}
