/*
 * Keeps the table of loaded driver modules and turns device opens and I/O controls into control
 * messages. Once StartDriverDevices has registered the provider, opening a name loads its driver
 * if need be and creates a DriverDevice, which sends the open message, passes on each IoControl
 * and sends the close message when destroyed. All three go through Call, which builds 32-bit
 * images of the buffers, maps them, enters ring 0 for the control procedure and copies the results
 * back. The table's mutex is taken before ring 0 and is not held while a device calls its driver.
 */
#include "platform/vxd/driver_loader.h"

#include "little_endian.h"
#include "platform/files/devices.h"
#include "platform/kernel/errors.h"
#include "platform/loader/loader.h"
#include "platform/scsi/pass_through.h"
#include "platform/vxd/ios.h"
#include "platform/vxd/linear_memory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vxd {
namespace {

struct Loaded {
    HMODULE module;
    const DeviceDescriptor* descriptor;
};

struct Drivers {
    std::mutex mutex;
    std::map<std::string, Loaded> loaded;   // by lower-case module name
    int provider = 0;
};

Drivers& TheDrivers()
{
    // Not freed, so the table is still there for code that runs while static objects are destroyed
    // at exit.
    static Drivers* d = new Drivers;
    return *d;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsDriverName(const std::string& name)
{
    // "Fenwick" passes, while an empty name, "c:" or a name with a dot or backslash is refused
    // before a module load is tried.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// A mapping of host memory into the linear space for the length of one call.
class Mapped {
public:
    Mapped() = default;
    Mapped(void* host, DWORD size) : address_(MapLinear(host, size)) {}
    ~Mapped()
    {
        // Address 0 stands for no mapping.
        if (address_)
            UnmapLinear(address_);
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    DWORD address() const { return address_; }

private:
    DWORD address_ = 0;
};

// Byte sizes of the pass-through header in the caller's (64-bit) and the drivers' (32-bit) form.
constexpr size_t kWideHeader = sizeof(SCSI_PASS_THROUGH_DIRECT);
constexpr size_t kNarrowHeader = 44;
// The data pointer takes 8 bytes instead of 4 and brings padding with it: 56 - 44 = 12 bytes on a
// 64-bit build.
constexpr size_t kWidening = kWideHeader - kNarrowHeader;

void Narrow(const SCSI_PASS_THROUGH_DIRECT& h, DWORD dataBuffer, uint8_t* out)
{
    // A Length of 56 becomes 44; a different value goes through unchanged. Bytes 9 to 11 are not
    // written and keep the zeros of the fresh image.
    le::Store16(out + 0, h.Length == kWideHeader ? kNarrowHeader : h.Length);
    out[2] = h.ScsiStatus;
    out[3] = h.PathId;
    out[4] = h.TargetId;
    out[5] = h.Lun;
    out[6] = h.CdbLength;
    out[7] = h.SenseInfoLength;
    out[8] = h.DataIn;
    le::Store32(out + 12, h.DataTransferLength);
    le::Store32(out + 16, h.TimeOutValue);
    le::Store32(out + 20, dataBuffer);
    // The offset counts from the start of the header, so sense data behind it moves down with the
    // shrink: 56 becomes 44. An offset inside the header, such as 0, stays.
    le::Store32(out + 24, h.SenseInfoOffset >= kWideHeader ? h.SenseInfoOffset - kWidening : h.SenseInfoOffset);
    std::memcpy(out + 28, h.Cdb, sizeof h.Cdb);
}

// What a driver may change in the header: the status and the lengths.
void Widen(const uint8_t* narrow, SCSI_PASS_THROUGH_DIRECT& h)
{
    // Length, DataBuffer and SenseInfoOffset are left alone, as their narrow copies hold converted
    // values that do not fit the 64-bit caller.
    h.ScsiStatus = narrow[2];
    h.SenseInfoLength = narrow[7];
    h.DataTransferLength = le::Load32(narrow + 12);
}

class DriverDevice final : public platform::files::FileObject {
public:
    explicit DriverDevice(const DeviceDescriptor* descriptor) : descriptor_(descriptor) {}
    ~DriverDevice() override { Call(DIOC_CLOSEHANDLE, nullptr, 0, nullptr, 0, nullptr); }

    DWORD Open() { return Call(DIOC_OPEN, nullptr, 0, nullptr, 0, nullptr); }

    DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override
    {
        return Call(code, in, inSize, out, outSize, returned);
    }

private:
    DWORD Call(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
    {
        // A buffer too short for the 64-bit header is not converted and reaches the driver as it
        // is.
        bool narrow = code == IOCTL_SCSI_PASS_THROUGH_DIRECT && in && inSize >= kWideHeader;
        const auto* wideHeader = static_cast<const SCSI_PASS_THROUGH_DIRECT*>(in);
        size_t shrink = narrow ? kWidening : 0;

        // The input as the driver sees it.
        std::vector<uint8_t> image(in ? inSize - shrink : 0);
        // Declared after the image, like the other mappings after the memory they cover, so that
        // each is unmapped before its memory is freed. The caller's data buffer is mapped directly
        // and needs no copying back.
        std::optional<Mapped> data;
        if (narrow) {
            if (wideHeader->DataBuffer && wideHeader->DataTransferLength)
                data.emplace(wideHeader->DataBuffer, wideHeader->DataTransferLength);
            Narrow(*wideHeader, data ? data->address() : 0, image.data());
            std::memcpy(image.data() + kNarrowHeader, static_cast<const uint8_t*>(in) + kWideHeader,
                        inSize - kWideHeader);
        } else if (in) {
            std::memcpy(image.data(), in, inSize);
        }
        Mapped inMap(image.data(), DWORD(image.size()));

        // The output: the input's own image when it is the same buffer, else a buffer of its own.
        bool sameBuffer = out && out == in;
        std::vector<uint8_t> outImage(out && !sameBuffer ? outSize : 0);
        // Filled with the caller's bytes first, since the whole buffer is copied back later: what
        // the driver does not write keeps its old content.
        if (!outImage.empty())
            std::memcpy(outImage.data(), out, outSize);
        Mapped outMap(outImage.data(), DWORD(outImage.size()));
        DWORD outAddress = sameBuffer ? inMap.address() : outMap.address();
        // A shared buffer shrinks with its header: 74 bytes (56 + 18 of sense data) are shown to
        // the driver as 62. The inner min keeps the size from going below 0.
        DWORD outSize32 = sameBuffer ? DWORD(outSize - std::min<size_t>(shrink, outSize)) : outSize;

        DWORD count = 0;
        Mapped countMap(&count, sizeof count);
        DiocParams params{code, inMap.address(), DWORD(image.size()), outAddress, outSize32,
                          returned ? countMap.address() : 0};
        DWORD result;
        {
            Ring0 ring0;
            result = descriptor_->control(W32_DEVICEIOCONTROL, &params);
        }

        if (sameBuffer) {
            if (narrow) {
                Widen(image.data(), *static_cast<SCSI_PASS_THROUGH_DIRECT*>(out));
                std::memcpy(static_cast<uint8_t*>(out) + kWideHeader, image.data() + kNarrowHeader,
                            inSize - kWideHeader);
            } else {
                std::memcpy(out, image.data(), image.size());
            }
        } else if (!outImage.empty()) {
            std::memcpy(out, outImage.data(), outSize);
        }
        // The driver counts in narrow bytes, so 62 is reported as 74. A count below 44 does not
        // cover the header and is passed on as it is.
        if (returned)
            *returned = sameBuffer && narrow && count >= kNarrowHeader ? DWORD(count + kWidening) : count;
        return result;
    }

    // Borrowed from the driver module; the destructor still calls through it, so the driver must
    // stay loaded as long as the device lives.
    const DeviceDescriptor* descriptor_;
};

}  // namespace

DWORD LoadDriver(const char* name)
{
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    std::string key = Lower(name);
    // Loading twice counts as success and sends no second init message, so the provider can call
    // this on each open.
    if (d.loaded.count(key))
        return 0;
    HMODULE module = LoadLibraryA(name);
    if (!module)
        return ERROR_MOD_NOT_FOUND;
    auto describe = reinterpret_cast<DescriptorExport>(GetProcAddress(module, kDescriptorExport));
    const DeviceDescriptor* descriptor = describe ? describe() : nullptr;
    if (!descriptor || !descriptor->control) {
        FreeLibrary(module);
        return ERROR_MOD_NOT_FOUND;
    }
    DWORD started;
    {
        Ring0 ring0;
        started = descriptor->control(SYS_DYNAMIC_DEVICE_INIT, nullptr);
    }
    if (started != VXD_SUCCESS) {
        FreeLibrary(module);
        return ERROR_DLL_INIT_FAILED;
    }
    d.loaded[key] = Loaded{module, descriptor};
    return 0;
}

bool UnloadDriver(const char* name)
{
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    auto it = d.loaded.find(Lower(name));
    if (it == d.loaded.end())
        return false;
    {
        Ring0 ring0;
        // The answer is ignored: the driver is unloaded whatever it returns.
        it->second.descriptor->control(SYS_DYNAMIC_DEVICE_EXIT, nullptr);
    }
    FreeLibrary(it->second.module);
    d.loaded.erase(it);
    return true;
}

const DeviceDescriptor* LoadedDriver(const char* name)
{
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    auto it = d.loaded.find(Lower(name));
    return it == d.loaded.end() ? nullptr : it->second.descriptor;
}

void UnloadAllDrivers()
{
    // The names are copied first because UnloadDriver takes the same non-recursive mutex and
    // erases from the map.
    std::vector<std::string> names;
    {
        Drivers& d = TheDrivers();
        std::lock_guard lock(d.mutex);
        for (auto& [name, driver] : d.loaded)
            names.push_back(name);
    }
    // The supervisor forgets the drivers' registrations before their code goes away.
    test::Reset();
    for (const std::string& name : names)
        UnloadDriver(name.c_str());
}

void StartDriverDevices()
{
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    if (d.provider)
        return;
    d.provider = platform::RegisterDeviceProvider(
        [](const std::string& name, DWORD, std::shared_ptr<platform::files::FileObject>* device) -> DWORD {
            if (!IsDriverName(name))
                return ERROR_FILE_NOT_FOUND;
            // Both load errors become "file not found" for the opener.
            if (LoadDriver(name.c_str()) != 0)
                return ERROR_FILE_NOT_FOUND;
            const DeviceDescriptor* descriptor;
            {
                Drivers& all = TheDrivers();
                std::lock_guard lock(all.mutex);
                descriptor = all.loaded.at(Lower(name)).descriptor;
            }
            auto opened = std::make_shared<DriverDevice>(descriptor);
            // The driver's own error code goes to the opener, and *device stays unset.
            if (DWORD error = opened->Open(); error != 0)
                return error;
            *device = std::move(opened);
            return ERROR_SUCCESS;
        });
}

void StopDriverDevices()
{
    Drivers& d = TheDrivers();
    std::lock_guard lock(d.mutex);
    if (d.provider)
        platform::UnregisterDeviceProvider(d.provider);
    d.provider = 0;
}

}  // namespace vxd
