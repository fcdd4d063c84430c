// Tables of contents: READ TOC into the drive's records, the first session's lead-out, the MCI table
// of contents of a letter and the comparison that ties the two together.
#include "app/cd/drive/cd_drive_manager.h"

#include "big_endian.h"
#include "cd_address.h"
#include "platform/kernel/clock.h"
#include "platform/mci/mci.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Matches the allocation length 0x0400 in ReadToc's command. After the 4-byte header there is room
// for 127 descriptors of 8 bytes.
constexpr size_t kTocBuffer = 1024;
constexpr size_t kFullTocBuffer = 61152;
// Matches 0x0F00 in ReadFirstLeadOut's command and bounds its parsing, so the two must change
// together.
constexpr size_t kFullTocAllocation = 3840;
constexpr int kTocTries = 5;

void PrepareToc(SRB_ExecSCSICmd* srb, const CDDriveInfo& drive, BYTE flags, uint8_t* buffer, DWORD length,
                const uint8_t (&cdb)[10])
{
    aspi::PrepareExecute(*srb, drive.hostAdapter, drive.target, drive.lun, flags, buffer, length, cdb);
}

// The address one frame before (m, s, f), borrowing across seconds and minutes.
void FrameBefore(int m, int s, int f, TocEntry& e)
{
    // 3:00:00 becomes 2:59:74, as a second has 75 frames.
    if (--f < 0) {
        f = 74;
        if (--s < 0) {
            s = 59;
            --m;
        }
    }
    e.endM = m;
    e.endS = s;
    e.endF = f;
    // Sector 0 lies at 0:02:00, hence the 150. For 2:59:74 this gives 13349, one less than the
    // 13350 of 3:00:00.
    e.endLba = (m * 60 + s) * 75 + f - 150;
}

// Because endLba is the last sector and not the one after it, the result is one frame (about 13
// ms) short, which the callers' tolerances absorb. The product fits 32 bits for disc-sized spans:
// 80 minutes are 360000 sectors, giving 360000000.
int MsToTocLength(const TocEntry& e) { return (e.endLba - e.startLba) * 1000 / 75; }

}  // namespace

// Asks for addresses as minute, second and frame (the 0x02 in the command), the form the parser
// expects. When the request fails the record is left as it was.
bool CCDDriveManager::ReadToc(CDDriveInfo& drive)
{
    std::vector<uint8_t> answer(kTocBuffer, 0);
    SRB_ExecSCSICmd srb;
    const uint8_t cdb[10] = {0x43, 0x02, 0, 0, 0, 0, 1, 0x04, 0, 0};
    PrepareToc(&srb, drive, SRB_EVENT_NOTIFY | SRB_DIR_IN, answer.data(), DWORD(answer.size()), cdb);
    if (!ExecuteSrb(&srb, kTocTries))
        return false;
    drive.tocDataLength = be::Load16(answer.data());
    const int n = ParseTocDescriptors(answer.data(), answer.size(), drive);
    // The parser's count includes the lead-out; an empty answer would otherwise give -1. Data
    // tracks count here but get no entry, so this can be larger than tocEntries.size().
    drive.trackCount = std::max(n - 1, 0);
    return true;
}

int CCDDriveManager::ParseTocDescriptors(const uint8_t* answer, size_t size, CDDriveInfo& drive)
{
    if (size < 4)
        return 0;
    // The length field is the drive's word: never read past what the buffer holds.
    const size_t length = be::Load16(answer);
    // The length field leaves out its own two bytes but includes the two bytes of first and last
    // track number. Three tracks and the lead-out give 2 + 4 * 8 = 34, so n is 4. A length below 2
    // is caught before the unsigned subtraction could wrap.
    const int n = int(std::min<size_t>(length < 2 ? 0 : (length - 2) / 8, (size - 4) / 8));
    if (n < 1)
        return n;
    auto descriptor = [&](int i) { return answer + 4 + 8 * size_t(i); };
    bool dataBeforeLeadOut = false;
    // Control bit 0x04 marks a data track. The last descriptor is the lead-out and is left out of
    // the test.
    for (int i = 0; i < n - 1; ++i)
        dataBeforeLeadOut |= (descriptor(i)[1] & 0x04) != 0;
    // A data session after the audio session: the audio ends a frame before the first session's
    // lead-out, and tracks of the later session are not entries.
    int firstLeadOut = -1;
    int om = 0, os = 0, of = 0;
    // The second, larger request is made only for discs with a data track. It also succeeds when
    // no lead-out entry was found, leaving all three values 0, hence the last test.
    if (dataBeforeLeadOut && ReadFirstLeadOut(drive, &om, &os, &of) && (om || os || of)) {
        const int lba = (om * 60 + os) * 75 + of - 150;
        const uint8_t* leadOut = descriptor(n - 1);
        const int finalLba = (leadOut[5] * 60 + leadOut[6]) * 75 + leadOut[7] - 150;
        // On a disc with one session both lead-outs are the same address; firstLeadOut then stays
        // -1 and the ends come from the next descriptor alone.
        if (lba < finalLba)
            firstLeadOut = lba;
    }
    for (int i = 0; i < n - 1; ++i) {
        const uint8_t* d = descriptor(i);
        const int start = (d[5] * 60 + d[6]) * 75 + d[7] - 150;
        if (firstLeadOut >= 0 && start >= firstLeadOut)
            break;
        // A data track gets no entry, but as the next descriptor it still sets the end of an audio
        // track before it.
        if (d[1] & 0x04)
            continue;
        TocEntry e;
        e.trackNumber = d[2];
        e.startLba = start;
        e.startM = d[5];
        e.startS = d[6];
        e.startF = d[7];
        const uint8_t* next = descriptor(i + 1);
        const int nextStart = (next[5] * 60 + next[6]) * 75 + next[7] - 150;
        // The last track before the first lead-out ends there, not at the start of the next
        // session. With that lead-out at sector 200000 and the next track at 211400, the end is
        // 199999 instead of 211399.
        if (firstLeadOut >= 0 && (i + 1 == n - 1 || nextStart >= firstLeadOut))
            FrameBefore(om, os, of, e);
        else
            FrameBefore(next[5], next[6], next[7], e);
        e.preEmphasis = d[1] & 0x01;
        drive.tocEntries.push_back(e);
    }
    return n;
}

bool CCDDriveManager::ReadFirstLeadOut(const CDDriveInfo& drive, int* m, int* s, int* f)
{
    std::vector<uint8_t> answer(kFullTocBuffer, 0);
    SRB_ExecSCSICmd srb;
    const uint8_t cdb[10] = {0x43, 0, 0x02, 0, 0, 0, 0, 0x0F, 0, 0};
    PrepareToc(&srb, drive, SRB_EVENT_NOTIFY, answer.data(), DWORD(answer.size()), cdb);
    *m = *s = *f = 0;
    if (!ExecuteSrb(&srb, kTocTries))
        return false;
    const size_t length = be::Load16(answer.data());
    // Full TOC descriptors have 11 bytes. The count is held to what the command's allocation
    // length admits, at most 348.
    const size_t count = std::min<size_t>(length < 2 ? 0 : (length - 2) / 11, (kFullTocAllocation - 4) / 11);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* d = answer.data() + 4 + 11 * i;
        // Point 0xA2 is a session's lead-out entry, with the address in bytes 8 to 10. The search
        // stops at the first one, since later sessions have their own.
        if (d[3] == 0xA2) {
            *m = d[8];
            *s = d[9];
            *f = d[10];
            break;
        }
    }
    return true;
}

bool CCDDriveManager::GetMciToc(const char* driveText, std::vector<MciTrackLength>* tracks)
{
    tracks->clear();
    if (!driveText || !driveText[0])
        return false;
    // Only the first character counts, so a full path works as well as a bare letter.
    char element[3] = {driveText[0], ':', 0};
    char alias[32];
    // The tick count keeps the alias apart from those of other opens.
    std::snprintf(alias, sizeof alias, "CD%lu:", static_cast<unsigned long>(GetTickCount()));
    MCI_OPEN_PARMSA open{};
    // The field is declared as a string pointer but carries a numeric device type here.
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(uintptr_t(MCI_DEVTYPE_CD_AUDIO));
    open.lpstrElementName = element;
    open.lpstrAlias = alias;
    if (mciSendCommand(0, MCI_OPEN, 0x3702, DWORD_PTR(&open)) != 0)
        return false;
    // The device is open from here on. Failures below set ok instead of returning, so that
    // MCI_CLOSE is reached on each path.
    const MCIDEVICEID id = open.wDeviceID;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    // Must precede the length queries, since the comparison with the drive's table works in
    // milliseconds.
    mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&set));
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_LENGTH;
    const DWORD discLength = mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)) == 0
                                 ? DWORD(status.dwReturn)
                                 : 0;
    bool ok = true;
    status = {};
    status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    if (mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&status)) != 0) {
        ok = false;
    } else {
        const DWORD count = DWORD(status.dwReturn);
        std::vector<int32_t> reported;
        bool toEnd = false;
        for (DWORD i = 1; i <= count && ok && i <= 99; ++i) {
            MCI_STATUS_PARMS track{};
            track.dwItem = MCI_STATUS_LENGTH;
            track.dwTrack = i;
            if (mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, DWORD_PTR(&track)) != 0) {
                ok = false;
                break;
            }
            reported.push_back(int32_t(track.dwReturn));
            // A first track at least as long as the whole disc shows that the driver counts to the
            // end of the disc.
            if (i == 1 && track.dwReturn >= discLength)
                toEnd = true;
        }
        // Drivers that report each length to the end of the disc: lengths are differences.
        for (size_t i = 0; i < reported.size(); ++i) {
            // Reported 600000, 400000 and 150000 become 200000, 250000 and 150000. The last one
            // already is the track's own length.
            int32_t length = reported[i];
            if (toEnd && i + 1 < reported.size())
                length = reported[i] - reported[i + 1];
            tracks->push_back({int32_t(i + 1), length});
        }
    }
    MCI_GENERIC_PARMS close{};
    mciSendCommand(id, MCI_CLOSE, MCI_WAIT, DWORD_PTR(&close));
    return ok;
}

// Answers 0 for a match. Each length may be off by one second, but the last track is left out, as
// its end can differ between the two sources; FindDriveByLetter handles it. With a single track
// only the count is compared.
int CCDDriveManager::TocDiffers(const std::vector<MciTrackLength>& mci, const std::vector<TocEntry>& toc)
{
    if (mci.size() != toc.size())
        return 1;
    for (size_t i = 0; i + 1 < toc.size(); ++i) {
        if (std::abs(MsToTocLength(toc[i]) - mci[i].lengthMs) > 1000)
            return 1;
    }
    return 0;
}

CDDriveInfo* CCDDriveManager::FindDriveByLetter(const char* driveText)
{
    std::vector<MciTrackLength> mci;
    // A disc without tracks cannot be compared: it matches no drive.
    if (!GetMciToc(driveText, &mci) || mci.empty())
        return nullptr;
    for (CDDriveInfo& drive : drives_) {
        if (TocDiffers(mci, drive.tocEntries) != 0)
            continue;
        // Safe to take: the MCI list is not empty and both lists have the same size.
        TocEntry& last = drive.tocEntries.back();
        const int mciLength = mci.back().lengthMs;
        if (std::abs(MsToTocLength(last) - mciLength) > 3000) {
            // The stored record itself is corrected, so later readers see the new end. An MCI
            // length of 242001 ms gives 240 whole seconds, or 18000 sectors. That measures 240000
            // ms, within the 3000 ms tolerance, so the next call leaves it alone.
            last.endLba = last.startLba + 75 * ((mciLength - 2001) / 1000);
            // The conversion takes an unsigned sector, so a negative end is raised to 0 first.
            cd::Msf end = cd::LbaToMsf(uint32_t(std::max(last.endLba, 0)));
            last.endM = end.m;
            last.endS = end.s;
            last.endF = end.f;
        }
        return &drive;
    }
    return nullptr;
}
