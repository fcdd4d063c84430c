#include "platform/text/iconv_converter.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::text {
namespace {

// Opening a converter loads its tables, which costs far more than a short conversion, so each
// thread keeps the few converters it has used (iconv descriptors may not be shared between threads).
class ConverterCache {
public:
    ~ConverterCache() {
        for (const Entry& e : entries_) iconv_close(e.cd);
    }
    iconv_t Get(const char* to, const char* from) {
        for (const Entry& e : entries_)
            if (std::strcmp(e.to, to) == 0 && std::strcmp(e.from, from) == 0) return e.cd;
        iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({to, from, cd});
        return cd;
    }

private:
    struct Entry {
        const char* to;  // names are literals, alive for the whole process
        const char* from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

}  // namespace

std::optional<std::string> IconvConvert(const char* to, const char* from, const char* data, size_t size,
                                        bool* incomplete) {
    if (incomplete != nullptr) *incomplete = false;
    thread_local ConverterCache cache;
    iconv_t cd = cache.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a failed conversion may have left a shift state
    std::string out;
    out.resize(size * 2 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    size_t used = 0;
    for (;;) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) {
            out.resize(used);
            return out;
        }
        if (errno != E2BIG) {
            if (incomplete != nullptr) *incomplete = errno == EINVAL;
            return std::nullopt;
        }
        out.resize(out.size() * 2);
    }
}

}  // namespace platform::text
