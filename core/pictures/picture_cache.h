// The process-wide cache of decoded pictures: up to 100, keyed by the exact reference text, the one
// used last in front. A picture is shared by the cache and every user that took it, so dropping an
// entry never takes a picture from a page that still shows it. A picture that failed to load is cached
// like any other and not tried again while its entry lasts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/pictures/zov_picture.h"

class IEventManager;

namespace zov::pictures {

constexpr size_t kPictureCacheCapacity = 100;

// Never empty: a miss loads the picture (type -1: by its extension, else its content).
std::shared_ptr<CZovPicture> GetCachedPicture(IEventManager* owner, const std::string& text, int32_t type);
// True when an entry with exactly that text was there.
bool RemoveCachedPicture(const std::string& text);
// The number of entries there were.
size_t ClearPictureCache();
size_t CachedPictureCount();
// How many pictures the cache has loaded since the process began (for tests of hits and misses).
uint64_t PictureCacheLoads();

// The reference of one picture (a page's background, a button's state): destroying it takes its text
// out of the cache, whatever other references name the same text.
class CCelReference {
public:
    explicit CCelReference(std::string text = {}) : text_(std::move(text)) {}
    CCelReference(const CCelReference& other) : text_(other.text_) {}
    CCelReference& operator=(const CCelReference& other) = default;
    virtual ~CCelReference();

    const std::string& Text() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

}  // namespace zov::pictures
