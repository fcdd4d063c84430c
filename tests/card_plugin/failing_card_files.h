// Card files that fail one chosen change (write, attribute change, rename or removal) and pass the
// rest to the files underneath, so that a test can break a save at each of its steps.
#pragma once

#include <string>

#include "card/plugin/sdaudio/card_files.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"

namespace sdaudio {

class FailingCardFiles : public CardFiles {
public:
    explicit FailingCardFiles(CardFiles& inner) : inner_(inner) {}

    // Fails change number `n` (1-based) from now on; 0 fails nothing. Counting restarts.
    void FailChange(int n, int writeCode = kSdWriteFailed)
    {
        failAt_ = n;
        changes_ = 0;
        writeCode_ = writeCode;
    }
    int Changes() const { return changes_; }
    bool Failed() const { return failed_; }

    int ReadFile(const std::string& p, uint8_t* b, size_t c, size_t* g) override { return inner_.ReadFile(p, b, c, g); }
    int WriteNewFile(const std::string& p, const uint8_t* d, size_t s) override
    {
        if (Fails())
            return writeCode_;
        return inner_.WriteNewFile(p, d, s);
    }
    bool Exists(const std::string& p) override { return inner_.Exists(p); }
    bool FileSize(const std::string& p, uint64_t* s) override { return inner_.FileSize(p, s); }
    bool SetAttributes(const std::string& p, uint32_t a) override { return !Fails() && inner_.SetAttributes(p, a); }
    bool Rename(const std::string& f, const std::string& t) override
    {
        ++renames_;
        return !Fails() && inner_.Rename(f, t);
    }
    int Renames() const { return renames_; }
    bool Remove(const std::string& p) override { return !Fails() && inner_.Remove(p); }
    bool FreeSpace(const std::string& d, uint64_t* f, uint64_t* c) override { return inner_.FreeSpace(d, f, c); }
    uint32_t ModificationTime(const std::string& p) override { return inner_.ModificationTime(p); }

private:
    bool Fails()
    {
        const bool fail = ++changes_ == failAt_;
        failed_ = failed_ || fail;
        return fail;
    }
    CardFiles& inner_;
    int failAt_ = 0;
    int changes_ = 0;
    int writeCode_ = kSdWriteFailed;
    int renames_ = 0;
    bool failed_ = false;
};

} // namespace sdaudio
