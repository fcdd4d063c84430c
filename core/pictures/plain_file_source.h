// The data source of plain files: a picture or package read straight from its file.
#pragma once

#include "package_registry.h"
#include "platform/types.h"

namespace zov::pictures {

class CPlainFileSource final : public IPackageDataSource {
public:
    CPlainFileSource() = default;
    ~CPlainFileSource();
    CPlainFileSource(const CPlainFileSource&) = delete;
    CPlainFileSource& operator=(const CPlainFileSource&) = delete;

    HRESULT Open(const char* path) override;
    HRESULT ReadAt(int32_t offset, int32_t count, int32_t* read, void* buffer) override;
    HRESULT Close() override;
    HRESULT GetSize(int32_t* size) override;

private:
    HANDLE file_ = nullptr;
};

}  // namespace zov::pictures
