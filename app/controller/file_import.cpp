// The conversion dialog's file imports: an MP3 or WAVE file checked by the dialog, then imported by the
// content library into a new content file in the media folder.
#include <string>

#include "app/cd/import_check/convert_file_info.h"
#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "core/util/bstr_text.h"

namespace {

constexpr int kImportFailedText = 58767;
// Import modes of the content library: MP3 re-encoded, MP3 frames kept, WAVE encoded.
constexpr int kMp3ReencodedKind = 4, kMp3KeptKind = 5, kWaveKind = 6;

}  // namespace

bool CLibraryController::StartFileImport(int kind, CTrackItem* item)
{
    const std::string folder = settings::ReadText(settings::kMediaPath);
    if (item == nullptr || conversionDialog_ == nullptr)
        return false;
    const std::string source = item->GetSourcePath();
    if (kind != kMp3ReencodedKind && kind != kMp3KeptKind && kind != kWaveKind) {
        conversionDialog_->ShowImportResult(source, kImportFailedText, 1);
        return false;
    }
    int code = 0;
    int checked = 0;
    {
        ConvertFileInfo findings;
        checked = kind == kWaveKind ? conversionDialog_->CheckWaveFile(source, &code, &findings)
                                    : conversionDialog_->CheckMp3File(source, &code, &findings);
    }
    if (checked != 1) {
        conversionDialog_->ShowImportResult(source, code, 1);
        return false;
    }
    const int32_t mode = kind - kMp3ReencodedKind;
    tool_jobs::TakeShownTextsAsEdited(*item);
    IContentLibrary* library = model_->Library();
    // One job at a time: a running one's output is not given up to a second start.
    if (library == nullptr || toolJob_.running) {
        conversionDialog_->ShowImportResult(source, kImportFailedText, 1);
        return false;
    }
    const std::string title = item->GetEditedName(), titleReading = item->GetEditedReading();
    const std::string artist = item->GetEditedArtist(), artistReading = item->GetEditedArtistReading();
    BSTR output = nullptr;
    const HRESULT started =
        library->ImportFile(folder.c_str(), source.c_str(), mode, title.c_str(), titleReading.c_str(), artist.c_str(),
                            artistReading.c_str(), const_cast<EmbeddedFileList*>(PreparePictureList()), &output, 0, 1,
                            jobSettings_.values);
    std::string path;
    zov::BstrToNarrow(output, path);
    SysFreeString(output);
    if (started != S_OK) {
        conversionDialog_->ShowImportResult(source, kImportFailedText, 1);
        return false;
    }
    newOutputs_.push_back(path);
    toolJob_.running = true;
    toolJob_.output = path;
    return true;
}

int CLibraryController::FinishFileImport()
{
    IContentLibrary* library = model_->Library();
    if (library == nullptr)
        return 0;
    library->CloseImport();
    EndToolJob(false);
    return 1;
}

int CLibraryController::AbortFileImport(int /*kind*/)
{
    IContentLibrary* library = model_->Library();
    if (library == nullptr)
        return 0;
    library->FinishImport();
    EndToolJob(true);
    return 1;
}

int CLibraryController::AddImportedTracks(int firstRow)
{
    AddNewOutputsToLibrary(firstRow, false);
    return 1;
}
