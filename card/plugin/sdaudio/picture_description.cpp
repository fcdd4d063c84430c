// Describes a picture number from its object file in the card's SD_AUDIO folder.
#include <cstdio>
#include <string>

#include "card/plugin/sdaudio/picture_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/sd_audio_info.h"

namespace sdaudio {

// The modulo keeps the number to three digits, so the name fits the 16-byte buffer: 7 with "JPG"
// gives \POB007.JPG, 11 characters plus the terminator.
static std::string ObjectPath(const CSdAudioInfo* info, unsigned number, const char* extension)
{
    char name[16];
    std::snprintf(name, sizeof name, "\\POB%03u.%s", number % 1000, extension);
    return info->directory + name;
}

static void NotAvailable(SdPicture* picture, int code)
{
    picture->availability = kPictureMissing;
    picture->size = 0;
    SetSdAudioLastError(code);
}

// Looks for a JPG first and reads the SP1 object only when there is none. Nothing is returned: a
// failure shows as kPictureMissing in picture, with the code kept as the last error.
void DescribePicture(CSdAudioInfo* info, unsigned number, SdPicture* picture)
{
    CardFiles& files = *info->files;
    uint64_t size = 0;
    const std::string jpg = ObjectPath(info, number, "JPG");
    if (files.Exists(jpg)) {
        picture->availability = kPictureFile;
        picture->size = files.FileSize(jpg, &size) ? uint32_t(size) : 0;
        return;
    }
    const std::string sp1 = ObjectPath(info, number, "SP1");
    // Large enough for the longest link accepted, so one read brings in header and path.
    uint8_t lead[kSp1MaxLinkLength];
    size_t got = 0;
    const int rc = files.ReadFile(sp1, lead, sizeof lead, &got);
    if (rc != kSdOk)
        return NotAvailable(picture, rc);
    Sp1Header header;
    if (ParseSp1Header(lead, got, &header) != kSdOk)
        return NotAvailable(picture, kSdInvalidFile);
    if (!header.isLink) {
        picture->availability = kPictureInSp1;
        picture->size = files.FileSize(sp1, &size) ? uint32_t(size) : 0;
        return;
    }
    // The path must be non-empty, fit the buffer and have been read in full, because its bytes are
    // taken straight from lead: a length of 20 leaves 12 path bytes.
    if (header.leadingLength > kSp1MaxLinkLength || header.leadingLength <= kSp1HeaderSize ||
        header.leadingLength > got)
        return NotAvailable(picture, kSdInvalidFile);
    std::string name;
    if (!Sp1LinkTarget(lead + kSp1HeaderSize, header.leadingLength - kSp1HeaderSize, &name))
        return NotAvailable(picture, kSdInvalidFile);
    const std::string target = info->directory + "\\" + name;
    picture->availability = kPictureFile;
    picture->size = files.FileSize(target, &size) ? uint32_t(size) : 0;
}

} // namespace sdaudio
