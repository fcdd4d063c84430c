// Fuzz target: one package's bytes through the importer's walk, its attribute records and its description.
#include <cstddef>
#include <cstdint>

#include "plugins/importer/model_factories.h"
#include "tests/plugins/memory_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static importer::BoundModules modules;
    plugins_test::MemoryImporter importer(modules.Model(), data, size);
    importer.ImportPackage("fuzz.sdi", 0, 0);
    importer.FinishImport();
    return 0;
}
