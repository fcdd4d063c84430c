// The fontconfig and FreeType functions the font engine calls, loaded with their libraries when the
// first font is looked up (platform/loader/lazy_symbols.h). Included after their headers.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "platform/loader/lazy_symbols.h"

// The macros must come after the library headers, or they would rewrite the declarations there.
// Inside its own expansion a macro name is not expanded again, so ORVELLA_LAZY receives the plain
// function name. A further fontconfig call in the engine needs its own line here, or it would
// refer to the library directly.
#define FcConfigDestroy ORVELLA_LAZY(ORVELLA_FONTCONFIG_SONAME, FcConfigDestroy)
#define FcConfigSubstitute ORVELLA_LAZY(ORVELLA_FONTCONFIG_SONAME, FcConfigSubstitute)
#define FcDefaultSubstitute ORVELLA_LAZY(ORVELLA_FONTCONFIG_SONAME, FcDefaultSubstitute)
#define FcFontMatch ORVELLA_LAZY(ORVELLA_FONTCONFIG_SONAME, FcFontMatch)
#define FcInitLoadConfigAndFonts ORVELLA_LAZY(ORVELLA_FONTCONFIG_SONAME, FcInitLoadConfigAndFonts)
#define FcNameParse ORVELLA_LAZY(ORVELLA_FONTCONFIG_SONAME, FcNameParse)
#define FcPatternDestroy ORVELLA_LAZY(ORVELLA_FONTCONFIG_SONAME, FcPatternDestroy)
#define FcPatternGetString ORVELLA_LAZY(ORVELLA_FONTCONFIG_SONAME, FcPatternGetString)
// The same for FreeType, under its own library name. The engine asks lazy::Available for a library
// before its first call into it.
#define FT_Init_FreeType ORVELLA_LAZY(ORVELLA_FREETYPE_SONAME, FT_Init_FreeType)
#define FT_Load_Char ORVELLA_LAZY(ORVELLA_FREETYPE_SONAME, FT_Load_Char)
#define FT_New_Face ORVELLA_LAZY(ORVELLA_FREETYPE_SONAME, FT_New_Face)
#define FT_Outline_Embolden ORVELLA_LAZY(ORVELLA_FREETYPE_SONAME, FT_Outline_Embolden)
#define FT_Render_Glyph ORVELLA_LAZY(ORVELLA_FREETYPE_SONAME, FT_Render_Glyph)
#define FT_Set_Pixel_Sizes ORVELLA_LAZY(ORVELLA_FREETYPE_SONAME, FT_Set_Pixel_Sizes)
#define FT_Set_Transform ORVELLA_LAZY(ORVELLA_FREETYPE_SONAME, FT_Set_Transform)
