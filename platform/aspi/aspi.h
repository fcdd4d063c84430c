// ASPI: SCSI requests to host adapters, targets and logical units, as the CD drive code sends them.
// Each adapter address reaches a scsi::Target: a simulated device attached from code or from the drive
// table, or a real device over Linux SG_IO (adapters numbered after the simulated one, one per distinct
// host/channel pair under /sys/class/scsi_generic).
//
// A request completes at once (status SS_COMP or an error) unless its target takes time to answer
// (scsi::Target::AnswerDelayMs): then SendASPI32Command answers SS_PENDING and the request's status is
// written, and its event set, when that much time has passed on the layer's clock.
#pragma once

#include "platform/scsi/scsi_target.h"
#include "platform/types.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

// Commands.
constexpr BYTE SC_HA_INQUIRY = 0x00;
constexpr BYTE SC_GET_DEV_TYPE = 0x01;
constexpr BYTE SC_EXEC_SCSI_CMD = 0x02;
constexpr BYTE SC_ABORT_SRB = 0x03;

// Request status.
constexpr BYTE SS_PENDING = 0x00;
constexpr BYTE SS_COMP = 0x01;
constexpr BYTE SS_ABORTED = 0x02;
constexpr BYTE SS_ABORT_FAIL = 0x03;
constexpr BYTE SS_ERR = 0x04;
constexpr BYTE SS_INVALID_CMD = 0x80;
constexpr BYTE SS_INVALID_HA = 0x81;
constexpr BYTE SS_NO_DEVICE = 0x82;
constexpr BYTE SS_INVALID_SRB = 0xE0;
constexpr BYTE SS_BUFFER_TO_BIG = 0xE6;
constexpr BYTE SS_NO_ADAPTERS = 0xE8;

// Request flags.
constexpr BYTE SRB_DIR_IN = 0x08;
constexpr BYTE SRB_DIR_OUT = 0x10;
constexpr BYTE SRB_EVENT_NOTIFY = 0x40;

constexpr BYTE SENSE_LEN = 14;

// Target status written into SRB_TargStat.
constexpr BYTE STATUS_GOOD = 0x00;
constexpr BYTE STATUS_CHKCOND = 0x02;

// The common head of every request.
struct SRB_Header {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
};

struct SRB_HAInquiry {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE HA_Count;
    BYTE HA_SCSI_ID;
    BYTE HA_ManagerId[16];
    BYTE HA_Identifier[16];
    BYTE HA_Unique[16];
    WORD HA_Rsvd1;
};

struct SRB_GDEVBlock {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    BYTE SRB_DeviceType;
    BYTE SRB_Rsvd1;
};

// Execute one SCSI command. The data buffer and the event are pointer-sized.
struct SRB_ExecSCSICmd {
    BYTE SRB_Cmd;            // SC_EXEC_SCSI_CMD
    BYTE SRB_Status;         // written by ASPI
    BYTE SRB_HaId;
    BYTE SRB_Flags;          // SRB_DIR_*, SRB_EVENT_NOTIFY
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;
    BYTE* SRB_BufPointer;
    BYTE SRB_SenseLen;
    BYTE SRB_CDBLen;
    BYTE SRB_HaStat;         // written by ASPI: 0, or 0x11 selection time-out and the like
    BYTE SRB_TargStat;       // written by ASPI: the SCSI status byte
    HANDLE SRB_PostProc;     // the event set when the request completes (SRB_EVENT_NOTIFY)
    BYTE SRB_Rsvd2[20];
    BYTE CDBByte[16];
    BYTE SenseArea[SENSE_LEN + 2];
};

struct SRB_Abort {
    BYTE SRB_Cmd;            // SC_ABORT_SRB
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    void* SRB_ToAbort;
};

using LPSRB = void*;

// Low byte: the number of host adapters; second byte: SS_COMP, or SS_NO_ADAPTERS when there are none.
DWORD GetASPI32SupportInfo();
// Runs the request and answers its status (also written into the request).
DWORD SendASPI32Command(LPSRB request);

namespace aspi {

// Fills `srb` (zeroed first) for one command to adapter, target and LUN, with the sense length the CD
// code uses. `event` may be null.
inline void PrepareExecute(SRB_ExecSCSICmd& srb, int adapter, int target, int lun, BYTE flags, void* buffer,
                           DWORD length, std::span<const uint8_t> cdb, HANDLE event = nullptr)
{
    srb = SRB_ExecSCSICmd{};
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_HaId = BYTE(adapter);
    srb.SRB_Flags = flags;
    srb.SRB_Target = BYTE(target);
    srb.SRB_Lun = BYTE(lun);
    srb.SRB_BufLen = length;
    srb.SRB_BufPointer = static_cast<BYTE*>(buffer);
    srb.SRB_SenseLen = SENSE_LEN;
    srb.SRB_CDBLen = BYTE(std::min<size_t>(cdb.size(), sizeof srb.CDBByte));
    std::copy_n(cdb.begin(), srb.SRB_CDBLen, srb.CDBByte);
    srb.SRB_PostProc = event;
}

// The simulated adapter is adapter 0 whenever a simulated device is attached; real adapters follow.
// Attaching picks the lowest free target id (LUN 0) unless one is given; answers false when taken.
struct Address {
    int adapter = 0;
    int target = 0;
    int lun = 0;
};
Address AttachSimulated(std::shared_ptr<scsi::Target> device);
bool AttachSimulatedAt(const Address& address, std::shared_ptr<scsi::Target> device);
void DetachSimulated(const std::shared_ptr<scsi::Target>& device);
// Forgets every device and stops the host's SG devices from being listed (tests). UseHostDevices
// lists them again at the next call.
void ResetForTests();
void UseHostDevices();

}  // namespace aspi
