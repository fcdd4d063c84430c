#include "app/cd/cddb/cd_audio_device.h"

#include <atomic>

namespace cddb {
namespace {

class NoDevice final : public CdAudioDevice {
public:
    uint32_t Open(const std::string&, uint32_t* deviceId) override
    {
        *deviceId = 0;
        return kMciErrorDeviceNotInstalled;
    }
    void Close(uint32_t) override {}
    bool ReadToc(uint32_t, DiscToc*) override { return false; }
};

NoDevice defaultDevice;
std::atomic<CdAudioDevice*> installed{nullptr};

}  // namespace

void SetCdAudioDevice(CdAudioDevice* device)
{
    installed = device;
}

CdAudioDevice& GetCdAudioDevice()
{
    CdAudioDevice* device = installed;
    return device != nullptr ? *device : defaultDevice;
}

}  // namespace cddb
