// The last unit of the rip, convert and import graphs: appends every byte of its input to a file the
// caller opened (parameter 7000, the FILE* itself) and reports the bytes written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "stream/engine/aspu_worker.h"

class CAspuFileWriter : public CAspuWorkerUnit {
public:
    static constexpr uint32_t kCopyBytes = 100000;

    CAspuFileWriter();
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuFileWriter; }
    const char* ClassName() const override { return "CAspuFileWriter"; }

protected:
    int OpenResources() override;
    void CloseResources() override;
    void RunStream() override;
    bool HasOutputRing() const override { return false; }

private:
    FILE* file_ = nullptr;
    std::unique_ptr<uint8_t[]> copy_;
    uint32_t written_ = 0;
};
