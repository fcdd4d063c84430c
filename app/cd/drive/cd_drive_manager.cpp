/*
 * Finds CD drives by sending INQUIRY to every adapter, target and LUN in range, and reads or
 * selects the block length of a drive. Each command is packed into an SRB by Prepare and goes
 * through ExecuteSrb, which does the waiting, the retries and the aborts for the rest. The
 * constructor runs the scan, so the drive records are in place before another method can be
 * called.
 */
#include "app/cd/drive/cd_drive_manager.h"

#include "app/cd/drive/read_command_table.h"
#include "big_endian.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"

#include <cstring>

namespace {

// A try costs at most this wait plus the pause below. An INQUIRY that stays pending in all 5 tries
// therefore blocks for about 5 * 3000 + 4 * 500 ms = 17 s.
constexpr DWORD kPendingWaitMs = 3000;
constexpr DWORD kRetryPauseMs = 500;
constexpr int kInquiryTries = 5;

void Prepare(SRB_ExecSCSICmd* srb, const CDDriveInfo& drive, BYTE flags, uint8_t* buffer, DWORD length,
             std::initializer_list<uint8_t> cdb)
{
    aspi::PrepareExecute(*srb, drive.hostAdapter, drive.target, drive.lun, flags, buffer, length,
                         std::span<const uint8_t>(cdb.begin(), cdb.size()));
}

}  // namespace

CCDDriveManager::CCDDriveManager() { ScanDrives(); }

CCDDriveManager::~CCDDriveManager() = default;

int CCDDriveManager::GetAdapterCount()
{
    // The low byte is the adapter count and the byte above it the status: 0x0102 means SS_COMP
    // with two adapters.
    DWORD info = GetASPI32SupportInfo();
    return BYTE(info >> 8) == SS_COMP ? int(info & 0xFF) : -1;
}

bool CCDDriveManager::ExecuteSrb(SRB_ExecSCSICmd* srb, int tries)
{
    // An auto-reset event, created unsignalled: a wait that succeeds clears it again.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!event)
        return false;
    // ASPI signals this handle only for requests flagged SRB_EVENT_NOTIFY, so callers must put
    // that flag into the SRB. Without it a pending request runs into the timeout.
    srb->SRB_PostProc = event;
    bool done = false;
    for (int left = tries; left > 0 && !done; --left) {
        ResetEvent(event);   // an aborted try may have left it set
        DWORD status = SendASPI32Command(srb);
        if (status == SS_COMP) {
            done = true;
            break;
        }
        // Nothing answers at this address, so further tries are pointless. Leaving here also
        // spares a scan the pauses at empty addresses.
        if (status == SS_NO_DEVICE)
            break;
        // A pending request that completes counts only when it completed well: a late error is a
        // failed try like any other.
        if (status == SS_PENDING && WaitForSingleObject(event, kPendingWaitMs) == WAIT_OBJECT_0 &&
            srb->SRB_Status == SS_COMP) {
            done = true;
            break;
        }
        // Still in progress after the wait. The same SRB is about to be sent again or handed back
        // to the caller, who owns it and its data buffer, so the request is aborted first.
        if (srb->SRB_Status == SS_PENDING) {
            SRB_Abort abort{};
            abort.SRB_Cmd = SC_ABORT_SRB;
            abort.SRB_HaId = srb->SRB_HaId;
            abort.SRB_ToAbort = srb;
            SendASPI32Command(&abort);
        }
        if (left > 1)
            Sleep(kRetryPauseMs);
    }
    CloseHandle(event);
    return done;
}

int CCDDriveManager::Inquiry(int adapter, int target, int lun, std::string* text, int* version)
{
    uint8_t answer[100] = {};
    CDDriveInfo at;
    at.hostAdapter = adapter;
    at.target = target;
    at.lun = lun;
    SRB_ExecSCSICmd srb;
    // The 32 bytes asked for (0x20 in the command) end exactly with the product name: 8 header
    // bytes, 8 of vendor, 16 of product.
    Prepare(&srb, at, SRB_EVENT_NOTIFY, answer, 32, {0x12, 0, 0, 0, 0x20, 0});
    const bool ok = ExecuteSrb(&srb, kInquiryTries);
    // A failed request gives type 0, whatever a late answer may have left in the buffer.
    const int type = ok ? answer[0] & 0x1F : 0;
    // The mask drops the three qualifier bits, so 0x7F gives type 0x1F, no device at this LUN.
    // Text and version then keep what the caller put there.
    if (ok && type != 0x1F) {
        // Padding spaces are kept, because the read command table compares whole 24-character
        // texts.
        const char* from = reinterpret_cast<const char*>(answer + 8);
        if (text)
            text->assign(from, strnlen(from, 24));
        if (version)
            *version = answer[2];
    }
    return type;
}

int CCDDriveManager::ScanDrives()
{
    const int adapters = GetAdapterCount();
    if (adapters < 0)
        return 0;
    int added = 0;
    for (int adapter = 0; adapter < adapters; ++adapter) {
        for (int target = 0; target < 16; ++target) {
            for (int lun = 0; lun < 2; ++lun) {
                std::string text;
                int version = 0;
                const int type = Inquiry(adapter, target, lun, &text, &version);
                // Type 5 is a CD or DVD device, 7 an optical memory device. The 0 of a failed
                // request is dropped here too.
                if (type != 5 && type != 7)
                    continue;
                CDDriveInfo drive;
                drive.hostAdapter = adapter;
                drive.target = target;
                drive.lun = lun;
                ReadCommandChoice c = ChooseReadCommand(text, version, type);
                drive.readCommand = c.readCommand;
                drive.readFlag = c.readFlag;
                // The result is not tested: a drive without a readable disc is still listed, with
                // no entries.
                ReadToc(drive);
                drive.densityCode = c.densityCode;
                drive.blockLength = c.blockLength;
                // Growing the vector can move the records, so pointers from Drive() or
                // FindDriveByLetter do not outlive a scan.
                drives_.push_back(std::move(drive));
                ++added;
            }
        }
    }
    return added;
}

bool CCDDriveManager::GetBlockLength(const CDDriveInfo& drive, int* density, int* blockLength)
{
    // The record does not hold the INQUIRY text, so it is asked for again. If that fails the text
    // stays empty and the ten-byte form is used.
    std::string text;
    Inquiry(drive.hostAdapter, drive.target, drive.lun, &text, nullptr);
    const bool six = UsesSixByteModeCommands(text);
    uint8_t answer[16] = {};
    SRB_ExecSCSICmd srb;
    if (six)
        Prepare(&srb, drive, SRB_EVENT_NOTIFY | SRB_DIR_IN, answer, 12, {0x1A, 0, 0x08, 0, 0x0C, 0});
    else
        Prepare(&srb, drive, SRB_EVENT_NOTIFY | SRB_DIR_IN, answer, 16, {0x5A, 0, 0x08, 0, 0, 0, 0, 0, 0x10, 0});
    if (!ExecuteSrb(&srb, 1))
        return false;
    // The block descriptor follows the mode header, which has 4 bytes in the six-byte form and 8
    // in the other. With its own 8 bytes that makes the 12 and 16 requested above.
    const uint8_t* descriptor = answer + (six ? 4 : 8);
    if (density)
        *density = descriptor[0];
    if (blockLength)
        *blockLength = be::Load16(descriptor + 6);
    return true;
}

bool CCDDriveManager::SetBlockLength(const CDDriveInfo& drive, int density, int blockLength)
{
    std::string text;
    Inquiry(drive.hostAdapter, drive.target, drive.lun, &text, nullptr);
    const bool six = UsesSixByteModeCommands(text);
    uint8_t list[16] = {};
    uint8_t* descriptor = list + (six ? 4 : 8);
    // The header has to announce the 8-byte block descriptor that follows it; the position of that
    // length byte depends on the form.
    if (six)
        list[3] = 8;
    else
        list[7] = 8;
    descriptor[0] = uint8_t(density);
    // Big-endian, in the low two bytes of the descriptor's three-byte length field: 2352 is stored
    // as 0x09 0x30.
    be::Store16(descriptor + 6, uint16_t(blockLength));
    SRB_ExecSCSICmd srb;
    if (six)
        Prepare(&srb, drive, SRB_EVENT_NOTIFY | SRB_DIR_OUT, list, 12, {0x15, 0x10, 0, 0, 0x0C, 0});
    else
        Prepare(&srb, drive, SRB_EVENT_NOTIFY | SRB_DIR_OUT, list, 16, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 0x10, 0});
    return ExecuteSrb(&srb, 1);
}
