// A job turns one audio source into one content file: it owns one stream operation and one content file
// writer, starts the operation with the writer's open file as its output, and completes the file when the
// operation is over. Every step runs on the GUI thread.
//
// Driven as: Init (of the job class) -> Begin (false: the caller runs Finish) -> running -> Finish and
// delete; a cancel runs StopHook before Finish.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/jobs/content_file.h"
#include "core/library/library_jobs.h"

class IAspOperation;
class ITrack;

namespace zov {

class CJob : public virtual ImportJob {
public:
    CJob() = default;
    CJob(const CJob&) = delete;
    CJob& operator=(const CJob&) = delete;
    ~CJob() override;

    // `extraFiles` is an EmbeddedFileList or null. True when the operation runs; on false the output is
    // already removed.
    bool Begin(const char* folder, BSTR* fileName, const char* name, const char* romanizedName, const char* artist,
               const char* romanizedArtist, void* extraFiles, int32_t progressCode, int32_t contentType,
               int32_t withDescription) override;
    bool StopHook() override { return true; }
    // Stops and releases the operation, completes the content file (removes it when the operation reported
    // an error) and deletes the writer; true.
    bool Finish() override;
    virtual void DeleteOutput();
    // Starts the operation on the open output; true when it started.
    virtual bool Run(FILE* output) = 0;
    virtual bool Start();

    // While the file is written: the stored header of item `item`, and the file's package id and the
    // operation's content id (each cut to the length asked, at most 32). False without a writer.
    bool ItemBlockHeader(int32_t item, void* out, int32_t length) const;
    bool ContentIds(void* packageId, int32_t packageIdLength, void* contentId, int32_t contentIdLength) const;

    const std::string& OutputPath() const { return outputPath_; }
    CZovContentFile* Writer() const { return writer_.get(); }
    // What Finish gave the writer, for the caller's log and for tests.
    bool lastFinishWrote = false;

protected:
    // Takes the new operation (one reference) and initialises it with `description`.
    bool AdoptOperation(IAspOperation* operation, const char* description, IEventManager* sink);

    IEventManager* sink_ = nullptr;  // no reference
    ITrack* track_ = nullptr;        // no reference
    std::unique_ptr<CZovContentFile> writer_;
    IAspOperation* operation_ = nullptr;
    std::string outputPath_;
    int32_t progressCode_ = 0;
    const int32_t* settings_ = nullptr;
    bool withDescription_ = false;
    uint8_t codec_ = 0;
};

}  // namespace zov
