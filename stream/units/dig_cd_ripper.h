// The digital CD ripper: the source of the CD rip graph. It reads one range of CD-DA sectors over ASPI
// (2352 bytes a sector: 588 stereo 16-bit samples at 44100 Hz) and writes the samples, de-emphasised when
// asked, to its output ring. Around the reading it handles the drive: read speed, warm-up reads,
// retries with aborts and growing pauses, a fill pattern that shows sectors the drive did not transfer,
// a jitter check that joins overlapping reads, and a calibration that tunes the reading on the disc at
// hand and stores the result in the profile section "CDSettings".
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/aspi/aspi.h"
#include "stream/engine/aspu_worker.h"
#include "stream/units/cd_rip_jitter.h"

class CAspuDigCDRipper : public CAspuWorkerUnit {
public:
    CAspuDigCDRipper();
    ~CAspuDigCDRipper() override;

    int SetParam(int count, const int ids[], void* values[]) override;
    int Pause() override { return 0; }
    int Resume() override { return 0; }
    int Type() const override { return kAspuDigCDRipper; }
    const char* ClassName() const override { return "CAspuDigCDRipper"; }

    // The tuning carried from one rip to the next in the process (test access).
    static RipTuning& Tuning();

protected:
    void RunStream() override;

private:
    enum class Outcome { None, Finished, Stopped, ReadFailure, Stalled };
    enum class Step { Next, Repeat, Restart, Fail, Stop, Stall };

    static void OnTimer(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    void InitReadAddress();
    void AdvanceReadAddress(int frames);
    void BuildReadCdb(SRB_ExecSCSICmd& srb, uint32_t address, int frames, int overlap) const;
    void PrepareRequest(SRB_ExecSCSICmd& srb, uint8_t* buffer, uint32_t length, HANDLE event) const;
    bool SetCDSpeed(int speed);
    int WarmUpReads(int n, int overlap, bool* gaveUp);
    int AbortAspiRequest(SRB_ExecSCSICmd& srb, bool firstRead, bool* failed);
    void SaveCDDriveSettings();
    void ApplyDeemphasis(uint8_t* data, size_t bytes);
    Step OneRead();
    void ResizeBuffers();

    // Parameters.
    int adapter_ = 0, target_ = 0, lun_ = 0;
    int readCommand_ = 190;
    int firstSector_ = 0, lastSector_ = 0;
    int deemphasis_ = 0;
    int framesParam_ = 0;
    int interval_ = 0;
    int progressPeriod_ = 1000;
    int priority_ = 0;
    int jitterParam_ = 0, speedParam_ = 0, autoParam_ = 0;

    // One rip.
    HANDLE event_ = nullptr;
    std::vector<uint8_t> readBuffer_;
    std::vector<uint8_t> partial_;
    int partialArrived_ = 0;
    AlignState align_;
    MatchState match_;
    uint32_t address_ = 0;       // LBA, or the start frame count (MSF) for READ CD MSF
    int total_ = 0, remaining_ = 0, framesDone_ = 0;
    int overlapFrames_ = 0;
    int retryCount_ = 0;
    int jitterCount_ = 0;
    int calibrationReads_ = 0;
    int command_ = 190;
    bool calibrating_ = false;
    bool firstRead_ = true;
    std::atomic<int> progress_{0};
    double x1_[2] = {}, y1_[2] = {};
};
