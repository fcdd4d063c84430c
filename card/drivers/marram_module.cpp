#include "card/drivers/marram.h"
#include "platform/loader/loader.h"

namespace {
const PlatformExport kExports[] = {
    {0, vxd::kDescriptorExport, ORVELLA_PROC(marram::Descriptor)},
};
}  // namespace
ORVELLA_EXPORT_TABLE(kExports);
