/*
 * Creates stream operations, either through a maker set by UseStreamOperationMaker or through a
 * factory that the processor module exports by ordinal. The maker is looked at on each call, so a
 * change takes effect with the next operation.
 */
#include "core/jobs/stream_operation_maker.h"

#include "platform/loader/loader.h"

namespace zov {
namespace {

constexpr const char* kStreamProcessorModule = "OV004.dll";

StreamOperationMaker& Override()
{
    static StreamOperationMaker maker;
    return maker;
}

}  // namespace

HRESULT CreateStreamOperation(int ordinal, IAspOperation** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (Override())
        return Override()(ordinal, out);
    HMODULE module = GetModuleHandleA(kStreamProcessorModule);
    if (module == nullptr)
        module = LoadLibraryA(kStreamProcessorModule);  // stays loaded, as an import would
    if (module == nullptr)
        return E_FAIL;
    using Factory = HRESULT (*)(IAspOperation**);
    // The ordinal goes in place of an export name: kAspMp3Importer asks for export 8.
    const auto generic = reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
    if (generic == nullptr)
        return E_FAIL;
    const HRESULT result = reinterpret_cast<Factory>(generic)(out);
    // A factory that reports success but gives no object counts as failed.
    return result == S_OK && *out != nullptr ? S_OK : E_FAIL;
}

void UseStreamOperationMaker(StreamOperationMaker maker)
{
    Override() = std::move(maker);
}

}  // namespace zov
