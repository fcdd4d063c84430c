/*
 * Exports the driver's Descriptor function under kDescriptorExport for the loader to find.
 */
#include "card/drivers/fenwick.h"
#include "platform/loader/loader.h"

namespace {
const PlatformExport kExports[] = {
    {0, vxd::kDescriptorExport, ORVELLA_PROC(fenwick::Descriptor)},
};
}  // namespace
ORVELLA_EXPORT_TABLE(kExports);
