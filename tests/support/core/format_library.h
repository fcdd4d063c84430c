// A library that hands out format stream operations by name, for tests of what tracks report of their
// content: the test fills `operations`; the library releases them when it goes.
#pragma once

#include <map>
#include <string>

#include "tests/support/core/format_stream_operation.h"
#include "tests/support/core/unimplemented_content.h"

namespace test_support {

class FormatOperationLibrary final : public UnimplementedLibrary {
public:
    ~FormatOperationLibrary() override
    {
        for (auto& [name, operation] : operations)
            operation->Release();
    }
    HRESULT FindName(const char* name, intptr_t* value) override
    {
        const auto found = operations.find(name);
        *value = found == operations.end() ? 0 : reinterpret_cast<intptr_t>(found->second);
        return *value != 0 ? S_OK : E_FAIL;
    }
    std::map<std::string, FormatStreamOperation*> operations;
};

}  // namespace test_support
