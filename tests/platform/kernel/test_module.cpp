// A tiny module for the loader tests: an export table with a named and an ordinal-only function, a
// plain exported symbol outside the table, and an entry routine that reports attach and detach.
#include "platform/win32.h"

namespace {

int Add(int a, int b) { return a + b; }
int Multiply(int a, int b) { return a * b; }

BOOL Entry(HINSTANCE, DWORD reason, LPVOID) {
    OutputDebugStringA(reason == DLL_PROCESS_ATTACH ? "test module attach" : "test module detach");
    return TRUE;
}

const PlatformExport kExports[] = {
    {1, "Add", ORVELLA_PROC(Add)},
    {2, nullptr, ORVELLA_PROC(Multiply)},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
ORVELLA_MODULE_ENTRY(Entry)

extern "C" __attribute__((visibility("default"))) int KernelTestPlain() { return 42; }
