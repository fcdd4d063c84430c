// Fuzz target: a description's bytes, wrapped as the descriptor block of a package, through the importer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/importer/model_factories.h"
#include "tests/plugins/memory_importer.h"
#include "tests/plugins/package_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static importer::BoundModules modules;
    const std::vector<uint8_t> package = plugins_test::BuildPackage(1, {{5, 1, {}, {data, data + size}}});
    plugins_test::MemoryImporter importer(modules.Model(), package.data(), package.size());
    importer.ImportPackage("fuzz.sdi", 0, 0);
    return 0;
}
