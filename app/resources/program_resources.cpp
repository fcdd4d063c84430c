/*
 * Registers the resource pack linked into the program, passing a view of the bytes between its
 * begin and end symbols, so nothing is copied on this side.
 */
#include "app/resources/program_resources.h"

#include <string_view>

#include "platform/resources/resources.h"

extern "C" const unsigned char orvella_pack_begin[];
extern "C" const unsigned char orvella_pack_end[];

namespace app::resources {

void RegisterProgramResources()
{
    platform::resources::RegisterProgramPack(std::string_view(reinterpret_cast<const char*>(orvella_pack_begin),
                                                              static_cast<size_t>(orvella_pack_end - orvella_pack_begin)));
}

}  // namespace app::resources
