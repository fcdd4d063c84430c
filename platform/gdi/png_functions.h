// The libpng functions the layer and the picture loaders call, loaded with the library when the first
// PNG is read or written (platform/loader/lazy_symbols.h): a process that never touches a PNG maps
// neither libpng nor zlib. Included after <png.h>; the includer defines ORVELLA_PNG_SONAME.
#pragma once

#include <png.h>

#include "platform/loader/lazy_symbols.h"

// Call sites keep the usual libpng spelling, and these macros redirect it. They must come after
// png.h, or they would rewrite its declarations. A macro is not expanded again inside itself, so
// the name can stand in its own replacement.
#define png_create_info_struct ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_create_info_struct)
#define png_create_read_struct ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_create_read_struct)
// The create functions compare the version string of the caller's headers with the loaded library
// and return null if the two do not fit.
#define png_create_write_struct ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_create_write_struct)
#define png_destroy_read_struct ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_destroy_read_struct)
#define png_destroy_write_struct ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_destroy_write_struct)
// Does not return: it leaves through the error handler, normally by a jump to the setjmp point.
#define png_error ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_error)
#define png_get_PLTE ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_get_PLTE)
#define png_get_bit_depth ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_get_bit_depth)
#define png_get_channels ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_get_channels)
#define png_get_color_type ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_get_color_type)
#define png_get_image_height ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_get_image_height)
#define png_get_image_width ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_get_image_width)
#define png_get_io_ptr ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_get_io_ptr)
// The png_image functions return their errors instead of jumping, so they need no setjmp.
#define png_image_begin_read_from_file ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_image_begin_read_from_file)
#define png_image_begin_read_from_memory ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_image_begin_read_from_memory)
#define png_image_finish_read ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_image_finish_read)
// Needed only when a read is abandoned between begin and finish.
#define png_image_free ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_image_free)
#define png_init_io ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_init_io)
#define png_longjmp ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_longjmp)
#define png_read_end ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_read_end)
#define png_read_info ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_read_info)
#define png_read_rows ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_read_rows)
// Applies the transformations requested with the png_set calls, so it comes after them and before
// the rows are read.
#define png_read_update_info ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_read_update_info)
#define png_set_IHDR ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_IHDR)
#define png_set_background ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_background)
#define png_set_bgr ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_bgr)
#define png_set_expand_gray_1_2_4_to_8 ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_expand_gray_1_2_4_to_8)
#define png_set_interlace_handling ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_interlace_handling)
// No caller has to name this one: the png_jmpbuf macro of png.h expands to it, so
// setjmp(png_jmpbuf(png)) depends on this line.
#define png_set_longjmp_fn ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_longjmp_fn)
#define png_set_packing ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_packing)
// Replaces file input with a callback, which gets its context back through png_get_io_ptr.
#define png_set_read_fn ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_read_fn)
#define png_set_strip_16 ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_strip_16)
// Must be called before png_read_info to apply to the size in the header.
#define png_set_user_limits ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_set_user_limits)
#define png_sig_cmp ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_sig_cmp)
#define png_write_end ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_write_end)
#define png_write_info ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_write_info)
#define png_write_row ORVELLA_LAZY(ORVELLA_PNG_SONAME, png_write_row)
