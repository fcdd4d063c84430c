// Preparing and formatting the card in use, and reading its contents again.
#include <cstdio>
#include <cstring>

#include "app/controller/library_controller.h"
#include "platform/win32.h"

namespace {

constexpr HRESULT kCardFormatRefused = 358;
constexpr HRESULT kCardDriveNotLocked = 28;

void CardRootPath(char (&path)[8], int drive) { std::snprintf(path, sizeof path, "%c:\\", drive + 64); }

// Keeps a plain "no" apart from a query that could not be answered; a null title counts as failed.
bool CardPlaylistQueryAnswersYes(ITitle* title, bool* failed)
{
    int32_t onCard = 0;
    *failed = title == nullptr || title->IsOnCard(&onCard) != S_OK;
    return !*failed && onCard != 0;
}

}  // namespace

// Refuses FAT32 and NTFS before anything on the card is changed. An existing folder is taken as
// ready without asking the device; otherwise the folder is made and the card prepared.
int CLibraryController::PrepareCardFolder()
{
    const int drive = cardDrives_.CurrentDrive();
    if (drive < 1 || drive > 26)
        return kCardNoDrive;
    char root[8];
    CardRootPath(root, drive);
    char fileSystem[32] = "";
    // When the volume query fails, the file system test is skipped and the folder test decides.
    if (GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, sizeof fileSystem)) {
        if (std::strcmp(fileSystem, "FAT32") == 0)
            return kCardFat32;
        if (std::strcmp(fileSystem, "NTFS") == 0)
            return kCardNtfs;
    }
    char folder[16];
    std::snprintf(folder, sizeof folder, "%c:\\Sd_audio", drive + 64);
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return kCardFolderReady;
    CreateDirectoryA(folder, nullptr);
    // The 0 asks for preparation without formatting; each nonzero answer becomes kCardUnprepared.
    return InitializeCard(0) != 0 ? kCardUnprepared : kCardFolderReady;
}

// Answers 0 when done, 2 when the format was refused, 3 when the drive could not be locked and 1
// for other failures. Without a current card there is nothing to prepare, and the answer is 0.
int CLibraryController::InitializeCard(int format)
{
    if (CCardDriveMap::Entry* card = cardDrives_.Current(); card != nullptr) {
        if (card->cookie != 0) {
            // The source is closed before the device formats or prepares the card. The cookie is
            // cleared only after a successful close, so a failed one leaves the entry unchanged.
            if (!model_->CloseCardSource(card->cookie))
                return 1;
            card->cookie = 0;
        }
        if (eventManager_ == nullptr)
            return 1;
        if (format) {
            const HRESULT formatted = eventManager_->FormatCard(card->device);
            if (formatted != S_OK)
                return formatted == kCardFormatRefused ? 2 : formatted == kCardDriveNotLocked ? 3 : 1;
        }
        const HRESULT prepared = eventManager_->InitializeAudioCard(card->device);
        if (prepared != S_OK)
            return prepared == kCardDriveNotLocked ? 3 : 1;
    }
    // The source is opened again only at the card location. Elsewhere the cookie stays 0, and
    // GetCardState can open the source later. A failed opening does not change the answer.
    if (location_ == kCardLocation) {
        if (CCardDriveMap::Entry* card = cardDrives_.Current(); card != nullptr) {
            int cookie = 0;
            if (model_->OpenCardSource(card->device, &cookie, true))
                card->cookie = cookie;
            WriteCardPictureFile();
        }
    }
    return 0;
}

void CLibraryController::RefreshCardLibrary()
{
    ITitle* current = model_->GetCurrentPlaylist();
    if (current == nullptr)
        current = model_->AllTracksPlaylist();
    bool queryFailed = false;
    const bool onCard = CardPlaylistQueryAnswersYes(current, &queryFailed);
    // A card list goes with the card's source; any other list lives on and is made current again.
    ITitle* noted = onCard || queryFailed ? nullptr : current;
    // The number is read before the source is closed and reopened, because reopening with true
    // makes the card's all-tracks list current.
    const int entry = GetCurrentTrackNumber();
    if (CCardDriveMap::Entry* card = cardDrives_.Current(); card != nullptr) {
        if (card->cookie != 0)
            model_->CloseCardSource(card->cookie);
        // Cleared whatever the close answered, so a failed opening below cannot leave the old
        // cookie in the entry.
        card->cookie = 0;
        int cookie = 0;
        if (model_->OpenCardSource(card->device, &cookie, true))
            card->cookie = cookie;
        WriteCardPictureFile();
    }
    if (noted != nullptr) {
        // The list goes first, since the entry number read above counts within it.
        model_->SetCurrentPlaylist(noted, repeatMode_);
        SetCurrentTrack(0, entry, 0);
    } else {
        // After a card list or a failed query the earlier list is not used again, so its entry
        // number is dropped too.
        SetCurrentTrack(1, 1, 0);
    }
}
