// RIFF reading in place of the multimedia file calls: open a file (or a memory block), descend into and
// ascend out of chunks, read and seek. Odd chunk sizes are padded to even, as RIFF requires. Reading only:
// opening for writing fails with MMIOERR_CANNOTWRITE.
#pragma once

#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END for mmioSeek

#include "platform/timers/mm_results.h"
#include "platform/types.h"

using FOURCC = DWORD;
struct HMMIO__;
using HMMIO = HMMIO__*;
using HPSTR = char*;
using LPMMIOPROC = LRESULT (*)(LPSTR, UINT, LPARAM, LPARAM);

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

constexpr MMRESULT MMIOERR_BASE = 256;
constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = MMIOERR_BASE + 4;
constexpr MMRESULT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
constexpr MMRESULT MMIOERR_CANNOTWRITE = MMIOERR_BASE + 6;
constexpr MMRESULT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
constexpr MMRESULT MMIOERR_CANNOTEXPAND = MMIOERR_BASE + 8;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;

constexpr DWORD MMIO_READ = 0x0;
constexpr DWORD MMIO_WRITE = 0x1;
constexpr DWORD MMIO_READWRITE = 0x2;
constexpr DWORD MMIO_DENYWRITE = 0x20;
constexpr DWORD MMIO_DENYREAD = 0x30;
constexpr DWORD MMIO_DENYNONE = 0x40;
constexpr DWORD MMIO_CREATE = 0x1000;
constexpr DWORD MMIO_ALLOCBUF = 0x10000;
constexpr UINT MMIO_FINDCHUNK = 0x10;
constexpr UINT MMIO_FINDRIFF = 0x20;
constexpr UINT MMIO_FINDLIST = 0x40;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;  // for RIFF and LIST chunks, the offset of the form type
    DWORD dwFlags;
};
using LPMMCKINFO = MMCKINFO*;

// Only the fields a caller sets are read: fccIOProc = FOURCC_MEM with pchBuffer/cchBuffer opens a memory
// block; wErrorRet receives the reason an open failed.
struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    LPMMIOPROC pIOProc;
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

HMMIO mmioOpenA(LPSTR name, MMIOINFO* info, DWORD flags);
inline HMMIO mmioOpen(LPSTR name, MMIOINFO* info, DWORD flags) { return mmioOpenA(name, info, flags); }
MMRESULT mmioClose(HMMIO mmio, UINT flags);
// Bytes read, 0 at the end, -1 on an error.
LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG size);
// The new position, or -1. `origin` is SEEK_SET, SEEK_CUR or SEEK_END.
LONG mmioSeek(HMMIO mmio, LONG offset, int origin);
MMRESULT mmioDescend(HMMIO mmio, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
MMRESULT mmioAscend(HMMIO mmio, MMCKINFO* chunk, UINT flags);
FOURCC mmioStringToFOURCCA(LPCSTR text, UINT flags);
