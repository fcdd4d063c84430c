// A resource library: no code, only its resource pack, which the layer's resource look-up reads once
// the program has loaded the library.
#include "platform/resources/resource_pack.h"

extern "C" const unsigned char orvella_pack_begin[];
extern "C" const unsigned char orvella_pack_end[];

ORVELLA_RESOURCE_PACK(orvella_pack_begin, orvella_pack_end)
