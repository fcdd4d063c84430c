#include "app/cd/cddb/cd_audio_device.h"

#include <atomic>

#include "platform/mci/mci.h"

namespace cddb {
namespace {

constexpr uint32_t kFramesPerSecond = 75;

uint32_t MsfFrames(DWORD_PTR msf)
{
    const DWORD value = static_cast<DWORD>(msf);
    return (uint32_t{MCI_MSF_MINUTE(value)} * 60 + MCI_MSF_SECOND(value)) * kFramesPerSecond + MCI_MSF_FRAME(value);
}

class MciDevice final : public CdAudioDevice {
public:
    uint32_t Open(const std::string& drive, uint32_t* deviceId) override
    {
        MCI_OPEN_PARMS open{};
        open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
        open.lpstrElementName = drive.c_str();
        const MCIERROR error =
            mciSendCommand(0, MCI_OPEN,
                           MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT,
                           reinterpret_cast<DWORD_PTR>(&open));
        *deviceId = error == 0 ? open.wDeviceID : 0;
        return error;
    }

    void Close(uint32_t deviceId) override
    {
        MCI_GENERIC_PARMS close{};
        mciSendCommand(deviceId, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
    }

    bool ReadToc(uint32_t deviceId, DiscToc* toc) override
    {
        MCI_SET_PARMS set{};
        set.dwTimeFormat = MCI_FORMAT_MSF;
        if (mciSendCommand(deviceId, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&set)) != 0)
            return false;
        MCI_STATUS_PARMS status{};
        status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
        if (mciSendCommand(deviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status)) != 0 ||
            status.dwReturn == 0 || status.dwReturn > 99)
            return false;
        const DWORD tracks = static_cast<DWORD>(status.dwReturn);
        DiscToc read;
        for (DWORD track = 1; track <= tracks; ++track) {
            status = MCI_STATUS_PARMS{};
            status.dwItem = MCI_STATUS_POSITION;
            status.dwTrack = track;
            if (mciSendCommand(deviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT,
                               reinterpret_cast<DWORD_PTR>(&status)) != 0)
                return false;
            read.trackStarts.push_back(MsfFrames(status.dwReturn));
        }
        // The disc's length runs from the first track's start to the lead-out.
        status = MCI_STATUS_PARMS{};
        status.dwItem = MCI_STATUS_LENGTH;
        if (mciSendCommand(deviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status)) != 0)
            return false;
        read.leadOut = read.trackStarts.front() + MsfFrames(status.dwReturn);
        *toc = std::move(read);
        return true;
    }
};

MciDevice defaultDevice;
std::atomic<CdAudioDevice*> g_installedDevice{nullptr};

}  // namespace

void SetCdAudioDevice(CdAudioDevice* device)
{
    g_installedDevice = device;
}

CdAudioDevice& GetCdAudioDevice()
{
    CdAudioDevice* device = g_installedDevice;
    return device != nullptr ? *device : defaultDevice;
}

}  // namespace cddb
