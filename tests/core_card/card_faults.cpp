/*
 * Stands between the core and the card plug-in so that a test can make one chosen call fail.
 * InstallFaults binds the real exports, then gives the core a copy whose transfer and catalog
 * requests go through GetTransfer and GetCatalog. Those hand out static copies of the plug-in's
 * tables with some slots pointing at the wrappers here, which as a rule ask Refuses before they
 * forward. The state is in file-level globals, so one set of faults is in force at a time.
 */
#include "tests/core_card/card_faults.h"

#include "core/events/card_services.h"
#include "platform/win32.h"

namespace card_test {
namespace {

// Borrowed from the test: the Faults object must live until UninstallFaults, because the wrappers
// read and change it through this pointer.
Faults* g_faults = nullptr;
zov::CardServices g_real{};
zov::CardServices g_wrapped{};
// Set by GetTransfer before the core can hold g_transfer. One pointer serves all devices, and a
// later request replaces it.
const TransferControlInterface* g_realTransfer = nullptr;
const CatalogControlInterface* g_realCatalog = nullptr;
TransferControlInterface g_transfer{};
CatalogControlInterface g_catalog{};

// Counts down skip in the test's own Faults object, and writes code only when it returns true.
// With skip 2, the first two calls of the step take it to 1 and 0 and pass; the third refuses, and
// so does each later one, since skip stays at 0.
bool Refuses(Step step, uint32_t* code)
{
    if (g_faults == nullptr || g_faults->step != step)
        return false;
    if (g_faults->skip > 0) {
        --g_faults->skip;
        return false;
    }
    *code = g_faults->code;
    return true;
}

uint32_t BeginTransfer(uint32_t reserved, uint32_t flag, uint32_t* out)
{
    // Counted before the refusal is decided, so refused calls are in the total too.
    if (g_faults != nullptr)
        ++g_faults->beginTransferCalls;
    uint32_t code = 0;
    return Refuses(Step::kBeginTransfer, &code) ? code : g_realTransfer->BeginTransfer(reserved, flag, out);
}

uint32_t StartTransferProgress(uint32_t transaction, PD_ProgressCallback callback, uintptr_t user,
                               TransferProgressHandle** out)
{
    uint32_t code = 0;
    return Refuses(Step::kStartTransferProgress, &code)
               ? code
               : g_realTransfer->StartTransferProgress(transaction, callback, user, out);
}

uint32_t OpenTransferPackage(PD_Handle target, uint32_t flag, uint32_t itemCount, const TransferTrackItem* items,
                             uint32_t reserved, uint32_t reservedNonZero, uint32_t packageCount, uint32_t packageMode,
                             const uintptr_t* packageSizes, const void* const* packageSources, uint32_t selectionKind)
{
    uint32_t code = 0;
    return Refuses(Step::kOpenTransferPackage, &code)
               ? code
               : g_realTransfer->OpenTransferPackage(target, flag, itemCount, items, reserved, reservedNonZero,
                                                     packageCount, packageMode, packageSizes, packageSources,
                                                     selectionKind);
}

uint32_t ImportPackageEntriesFromFile(TransferProgressHandle* handle, uint32_t idLength, const char* id,
                                      const char* path)
{
    uint32_t code = 0;
    return Refuses(Step::kImportPackageEntriesFromFile, &code)
               ? code
               : g_realTransfer->ImportPackageEntriesFromFile(handle, idLength, id, path);
}

uint32_t WriteTransferTrack(TransferProgressHandle* handle, uint32_t reserved, uint32_t takeTexts, uint32_t* r1,
                            uint32_t* r2, uint32_t* r3, uint32_t* r4, uint32_t* r5, uint32_t* r6, uint32_t* r7)
{
    uint32_t code = 0;
    return Refuses(Step::kWriteTransferTrack, &code)
               ? code
               : g_realTransfer->WriteTransferTrack(handle, reserved, takeTexts, r1, r2, r3, r4, r5, r6, r7);
}

uint32_t FinishTransferTracks(TransferProgressHandle* handle)
{
    // An empty std::function has to be skipped, as calling one throws std::bad_function_call.
    if (g_faults != nullptr && g_faults->beforeFinish)
        g_faults->beforeFinish();
    return g_realTransfer->FinishTransferTracks(handle);
}

uint32_t SetPlaylistText(PD_Handle list, uint32_t size, const uint8_t* text, uint8_t code1, uint8_t code2)
{
    uint32_t code = 0;
    return Refuses(Step::kSetPlaylistText, &code) ? code
                                                    : g_realCatalog->SetPlaylistText(list, size, text, code1, code2);
}

uint32_t InsertPlaylistTrack(PD_Handle playlist, PD_Handle track, uint32_t position)
{
    uint32_t code = 0;
    return Refuses(Step::kInsertPlaylistTrack, &code) ? code
                                                        : g_realCatalog->InsertPlaylistTrack(playlist, track, position);
}

uint32_t SetTrackText(PD_Handle track, uint32_t size, const uint8_t* text, CatalogControlInterface::Positions p1,
                      CatalogControlInterface::Positions p2, uint8_t code1, uint8_t code2)
{
    uint32_t code = 0;
    return Refuses(Step::kSetTrackText, &code) ? code
                                                 : g_realCatalog->SetTrackText(track, size, text, p1, p2, code1, code2);
}

int GetTransfer(int device, void** out)
{
    const int answer = g_real.GetTransferControlInterface(device, out);
    // Only an answer of 1 with a table is wrapped; other answers and a null table reach the core
    // as the plug-in gave them.
    if (answer == 1 && *out != nullptr) {
        g_realTransfer = static_cast<const TransferControlInterface*>(*out);
        // The whole table is copied first, so slots that are not replaced below still lead
        // straight to the plug-in, whose own table stays unchanged.
        g_transfer = *g_realTransfer;
        g_transfer.BeginTransfer = &BeginTransfer;
        g_transfer.StartTransferProgress = &StartTransferProgress;
        g_transfer.OpenTransferPackage = &OpenTransferPackage;
        g_transfer.ImportPackageEntriesFromFile = &ImportPackageEntriesFromFile;
        g_transfer.WriteTransferTrack = &WriteTransferTrack;
        g_transfer.FinishTransferTracks = &FinishTransferTracks;
        *out = &g_transfer;
    }
    return answer;
}

int GetCatalog(int device, void** out)
{
    const int answer = g_real.GetCatalogControlInterface(device, out);
    if (answer == 1 && *out != nullptr) {
        g_realCatalog = static_cast<const CatalogControlInterface*>(*out);
        g_catalog = *g_realCatalog;
        g_catalog.SetPlaylistText = &SetPlaylistText;
        g_catalog.InsertPlaylistTrack = &InsertPlaylistTrack;
        g_catalog.SetTrackText = &SetTrackText;
        *out = &g_catalog;
    }
    return answer;
}

template <class Function>
void Bind(HMODULE module, WORD ordinal, Function& slot)
{
    // The export is looked up by number, which MAKEINTRESOURCEA packs into the name argument. A
    // missing ordinal leaves slot null.
    const auto generic = reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
    slot = reinterpret_cast<Function>(generic);
}

}  // namespace

void InstallFaults(Faults* faults)
{
    g_faults = faults;
    HMODULE module = LoadLibraryA("OV004.dll");
    Bind(module, 70, g_real.GetDeviceList);
    Bind(module, 71, g_real.GetDeviceCount);
    Bind(module, 72, g_real.OpenDeviceLayer);
    Bind(module, 73, g_real.CloseDeviceLayer);
    Bind(module, 74, g_real.IsDeviceLayerOpen);
    Bind(module, 80, g_real.GetDeviceControlInterface);
    Bind(module, 81, g_real.GetTransferControlInterface);
    Bind(module, 82, g_real.GetCatalogControlInterface);
    Bind(module, 83, g_real.GetTrackExtrasControlInterface);
    // The copy has to follow the Bind calls, since it takes the pointers as they are now; g_real
    // keeps the originals for GetTransfer and GetCatalog to call.
    g_wrapped = g_real;
    g_wrapped.GetTransferControlInterface = &GetTransfer;
    g_wrapped.GetCatalogControlInterface = &GetCatalog;
    ZovCore_UseCardServices(&g_wrapped);
}

void UninstallFaults()
{
    // A wrapped table the core still holds keeps forwarding after this: with g_faults null,
    // Refuses returns false.
    ZovCore_UseCardServices(nullptr);
    g_faults = nullptr;
}

}  // namespace card_test
