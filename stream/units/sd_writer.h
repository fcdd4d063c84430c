// Writes ADTS AAC frames from its input into a set of files the caller opened, in groups of frames: each
// file takes the same number of groups, and the byte size of every group goes into the caller's table.
// When every file has had its groups, writing starts again with the first file and the first table
// entry. Reports its progress in per mille of the expected bytes every 100 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/types.h"
#include "stream/engine/aspu_worker.h"

class CAspuSdWriter : public CAspuWorkerUnit {
public:
    static constexpr uint32_t kFrameBytes = 100000;

    CAspuSdWriter();
    // 22000 the array of FILE*, 22002 the number of files (16-bit; cleared by every SetParam call),
    // 22003 frames per group, 22004 groups per file, 22005 the uint16_t table of group sizes (one entry
    // per group of every file), 22006 an int receiving the frames written, 22007 the bytes expected.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuSdWriter; }
    const char* ClassName() const override { return "CAspuSdWriter"; }

protected:
    int OpenResources() override;
    void CloseResources() override;
    int PrepareStart() override;
    void RunStream() override;
    bool HasOutputRing() const override { return false; }

private:
    enum class Outcome { kEnded, kStopped, kFailed };
    static void OnTimer(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    Outcome WriteFiles(uint32_t* written);
    void PublishCount() const;

    FILE** files_ = nullptr;
    uint16_t fileCount_ = 0;
    int framesPerGroup_ = 0;
    int groupsPerFile_ = 0;
    uint16_t* groupSizes_ = nullptr;
    int* frameCount_ = nullptr;
    int expectedBytes_ = 0;
    std::unique_ptr<uint8_t[]> frame_;
    uint32_t frames_ = 0;
    std::atomic<int> progress_{0};
};
