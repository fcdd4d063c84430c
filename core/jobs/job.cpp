/*
 * Takes an import from an empty output file to a completed content file. Begin makes the writer,
 * names the file and calls Start, which creates it and hands its FILE to the job class's Run.
 * Finish later stops the operation and passes its id and format to the writer. Finish also clears
 * operation_ and writer_, so the repeated call from the destructor finds nothing left to do.
 */
#include "core/jobs/job.h"

#include <algorithm>
#include <cstring>

#include "asp_operation.h"
#include "core/util/bstr_text.h"
#include "job_records.h"
#include "platform/files/files.h"

namespace zov {
CJob::~CJob()
{
    // A caller that deletes a running job without Finish would leave the operation writing into a file
    // nobody completes.
    Finish();
}

// Keeps the pointer without AddRef: the caller's reference passes to the job, and Finish releases
// it. Null gives false and leaves the job without an operation.
bool CJob::AdoptOperation(IAspOperation* operation, const char* description, IEventManager* sink)
{
    if (operation == nullptr)
        return false;
    operation_ = operation;
    operation_->Init(description, sink, 0);
    return true;
}

bool CJob::ItemBlockHeader(int32_t item, void* out, int32_t length) const
{
    // A negative item is refused before the cast, which would turn -1 into item 4294967295.
    if (!writer_ || item < 0 || length <= 0)
        return false;
    return writer_->ItemBlockHeader(static_cast<uint32_t>(item), static_cast<uint8_t*>(out),
                                    static_cast<uint32_t>(length));
}

bool CJob::ContentIds(void* packageId, int32_t packageIdLength, void* contentId, int32_t contentIdLength) const
{
    if (!writer_)
        return false;
    if (packageId != nullptr && packageIdLength > 0) {
        uint32_t length = static_cast<uint32_t>(std::min<int32_t>(packageIdLength, carf::kIdSize));
        writer_->ReadBlockHeader(static_cast<uint8_t*>(packageId), &length, nullptr, nullptr);
    }
    if (contentId != nullptr && contentIdLength > 0) {
        uint8_t id[carf::kIdSize] = {};
        if (operation_ != nullptr)
            operation_->GetContentId(id);
        // A request for 16 bytes gets the first 16; one for 64 gets kIdSize bytes and the rest of
        // the buffer stays as it was. Without an operation the id is all zeros.
        std::memcpy(contentId, id, static_cast<size_t>(std::min<int32_t>(contentIdLength, carf::kIdSize)));
    }
    return true;
}

bool CJob::Begin(const char* folder, BSTR* fileName, const char* name, const char* romanizedName, const char* artist,
                 const char* romanizedArtist, void* extraFiles, int32_t progressCode, int32_t contentType,
                 int32_t withDescription)
{
    progressCode_ = progressCode;
    withDescription_ = withDescription != 0;
    writer_ = std::make_unique<CZovContentFile>();
    outputPath_ = writer_->MakeFileName(folder);
    // Set before the start is tried, so the caller gets a name even when Begin returns false.
    if (fileName != nullptr)
        *fileName = NarrowToBstr(outputPath_);

    std::vector<std::string> items;
    if (const auto* list = static_cast<const EmbeddedFileList*>(extraFiles); list != nullptr && list->paths != nullptr) {
        for (int32_t i = 0; i < list->count; ++i) {
            if (list->paths[i] != nullptr)
                items.emplace_back(list->paths[i]);
        }
    }
    writer_->Setup(outputPath_.c_str(), name, romanizedName, artist, romanizedArtist, items, contentType,
                   withDescription_);
    const bool started = Start();
    // Start removes the output itself when Run fails, but not when Create does; this covers both.
    if (!started) {
        DeleteOutput();
        DeleteFileA(outputPath_.c_str());
    }
    return started;
}

bool CJob::Start()
{
    if (!writer_ || !writer_->Create())
        return false;
    if (Run(writer_->File()))
        return true;
    writer_->DeleteOutput();
    return false;
}

void CJob::DeleteOutput()
{
    if (writer_)
        writer_->DeleteOutput();
    else if (!outputPath_.empty())
        DeleteFileA(outputPath_.c_str());
}

bool CJob::Finish()
{
    if (operation_ == nullptr) {
        writer_.reset();
        return true;
    }
    uint8_t contentId[carf::kIdSize] = {};
    ContentAudioFormat format;
    // Stop returns once the operation's unit threads have ended, so the file is the writer's again; no
    // settling pause is needed.
    operation_->Stop();
    if (operation_->RunError() != 0) {
        // The operation failed: what it wrote is no content file, and none appears under the final name.
        operation_->Release();
        operation_ = nullptr;
        if (writer_)
            writer_->DeleteOutput();
        writer_.reset();
        // The return value is true here too, so only this flag tells that no file was completed.
        lastFinishWrote = false;
        return true;
    }
    // Read after Stop and before Release, since the operation may be gone once its reference is
    // dropped.
    operation_->GetContentId(contentId);
    operation_->GetFormat(&format.sampleRate, &format.bitRate, &format.channels, nullptr, nullptr, nullptr);
    if (operation_->GetOutputLength(&format.frameCount, &format.variableRate) == S_OK && format.variableRate != 0)
        format.bitRate = 0;
    operation_->Release();
    operation_ = nullptr;

    format.codec = codec_;
    if (writer_)
        lastFinishWrote = writer_->Finish(withDescription_, contentId, format);
    writer_.reset();
    return true;
}

}  // namespace zov
