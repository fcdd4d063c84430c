// The outputs of the tool dialogs' recordings and imports: the records every job is handed, the end of
// the job this controller started, and the new content files joining the library.
#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "platform/files/files.h"

namespace tool_jobs {

std::string ExistingMediaFolder()
{
    std::string folder = settings::ReadText(settings::kMediaPath);
    std::string pattern = folder;
    while (pattern.size() > 1 && (pattern.back() == '\\' || pattern.back() == '/'))
        pattern.pop_back();
    if (pattern.empty())
        return {};
    WIN32_FIND_DATAA found{};
    HANDLE handle = FindFirstFileA(pattern.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    FindClose(handle);
    return folder;
}

void TakeShownTextsAsEdited(CTrackItem& item)
{
    item.SetEditedTitle(item.GetDisplayTitle(), true);
    item.SetEditedTitleReading(item.GetListTitle());
    item.SetEditedArtist(item.GetDisplayArtist(), true);
    item.SetEditedArtistReading(item.GetArtistReading());
}

}  // namespace tool_jobs

const EmbeddedFileList* CLibraryController::PreparePictureList()
{
    // The job reads the list until it ends: it is a copy that no later setting changes.
    toolJob_.pictures = jobPictures_;
    toolJob_.picturePointers.clear();
    for (const std::string& path : toolJob_.pictures)
        toolJob_.picturePointers.push_back(path.c_str());
    toolJob_.pictureList.count = static_cast<int32_t>(toolJob_.picturePointers.size());
    toolJob_.pictureList.paths = toolJob_.picturePointers.empty() ? nullptr : toolJob_.picturePointers.data();
    return &toolJob_.pictureList;
}

void CLibraryController::EndToolJob(bool discardOutput)
{
    // Only the output of a job this controller started goes: after a start that failed, the last new
    // output is an earlier job's finished file.
    if (discardOutput && toolJob_.running) {
        if (!toolJob_.output.empty())
            DeleteFileA(toolJob_.output.c_str());
        if (!newOutputs_.empty() && newOutputs_.back() == toolJob_.output)
            newOutputs_.pop_back();
    }
    toolJob_.running = false;
    toolJob_.output.clear();
}

void CLibraryController::AddNewOutputsToLibrary(int firstRow, bool recorded)
{
    IContentLibrary* library = model_->Library();
    int row = firstRow;
    for (const std::string& path : newOutputs_) {
        // The library's look-ups hand out no references.
        ITrack* track = nullptr;
        if (library != nullptr) {
            int32_t cookie = 0;
            library->OpenSource(path.c_str(), kSourceOwnFiles, 0, &cookie);
            if (library->FindTrackByPath(path.c_str(), &track) != S_OK)
                track = nullptr;
            ITitle* title = nullptr;
            if (track != nullptr && library->FindTitleOfTrack(track, &title) == S_OK && title != nullptr) {
                // The file belongs to the media folder from now on, and closes with it.
                title->SetSourceCookie(model_->MediaFolderCookie());
            }
        }
        if (recorded && recordDialog_ != nullptr)
            recordDialog_->RemoveLibraryRow(row, track);
        else if (!recorded && conversionDialog_ != nullptr)
            conversionDialog_->RemoveRow(row, track);
        ++row;
    }
    newOutputs_.clear();
}

void CLibraryController::DiscardNewOutputs()
{
    // Outputs not yet in the library belong to no track: their files go with them.
    for (const std::string& path : newOutputs_)
        DeleteFileA(path.c_str());
    newOutputs_.clear();
}
