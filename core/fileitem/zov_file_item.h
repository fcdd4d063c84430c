// CZovFileItem: a file attached to a track (core factory export 3). Its bytes are a block of a package,
// named by a pack reference and found through the event manager's package registry; any other file
// cel is a plain file path read from its start.
#pragma once

#include <string>

#include "content_model.h"
#include "core/model/compact_text.h"

namespace zov {

class CZovFileItem final : public CZovObject<IFileItem> {
public:
    CZovFileItem() = default;

    HRESULT Init(IEventManager* eventManager, const char* id, const char* name, const char* type,
                 const char* fileCel) override;
    HRESULT GetId(BSTR* out) override;
    HRESULT GetName(BSTR* out) override;
    HRESULT GetFileCel(BSTR* out) override;
    HRESULT GetType(BSTR* out) override;
    HRESULT GetEntryText(BSTR* out) override;
    // The block's (or plain file's) size; 0 and a failure when it cannot be found.
    HRESULT GetDataSize(int32_t* size) override;
    // 0 when `bytes` bytes were read; a short read (the file ended) answers
    // HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), anything that kept the bytes from being read E_FAIL.
    HRESULT ReadData(void* buffer, int32_t bytes) override;

private:
    ~CZovFileItem() override = default;

    struct Location {
        std::string path;
        uint64_t offset = 0;
        uint64_t size = 0;
    };
    // Where the file's bytes lie: E_FAIL when the package, its block or the plain file is unknown.
    HRESULT Locate(Location& out) const;

    IEventManager* eventManager_ = nullptr;  // no reference
    CompactText id_;
    CompactText name_;
    CompactText type_;
    CompactText fileCel_;
};

}  // namespace zov
