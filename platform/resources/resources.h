// Resources by id or name: a look-up asked with a module searches that module first, then the program
// and every loaded module that carries a resource pack, in load order, so that resource libraries
// join the look-up by being loaded. A text or bitmap found nowhere gives an empty text or a null
// bitmap.
#pragma once

#include <string_view>

#include "platform/gdi/gdi_types.h"
#include "platform/loader/loader.h"

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
// The kit's animations (the "SysAnimate32" control): frame count (u16), period in milliseconds (u16), then
// a bitmap (PNG or packed DIB) of the frames side by side.
#define RT_FRAMESTRIP MAKEINTRESOURCEA(240)

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
inline HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) { return FindResourceA(module, name, type); }
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// Copies the text (code page 932) and answers its length; 0 and an empty buffer when there is none.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
inline int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) { return LoadStringA(module, id, buffer, size); }
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
inline HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) { return LoadBitmapA(module, name); }
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags);
inline HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags)
{
    return LoadImageA(module, name, type, width, height, flags);
}

namespace platform::resources {

// The program's own resources (a pack as the build tools write it); the blob must outlive its use.
void RegisterProgramPack(std::string_view blob);
// A bitmap from a packed device-independent bitmap (header, then 24- or 32-bit BI_RGB rows); null when
// the data is not such a bitmap.
HBITMAP BitmapFromDib(std::string_view dib);
// A bitmap from PNG data; null when it is not a PNG image.
HBITMAP BitmapFromPng(std::string_view png);
// A packed device-independent bitmap of 32-bit top-down rows from 0x00RRGGBB pixels.
std::string MakeDib(int width, int height, const uint32_t* pixels);

}  // namespace platform::resources
