/*
 * Keeps the pictures in one list, searched from the front by text. A hit moves its entry to the
 * front and a miss inserts there, so the back holds the entry unused longest, the first to go.
 * There is no lock, so the list relies on its callers sharing one thread.
 */
#include "core/pictures/picture_cache.h"

#include <list>
#include <utility>

namespace zov::pictures {
namespace {

struct CacheEntry {
    std::string text;
    std::shared_ptr<CZovPicture> picture;
};

// Front: used last. Every caller is on the GUI thread.
std::list<CacheEntry>& Entries()
{
    static std::list<CacheEntry> entries;
    return entries;
}

uint64_t loads = 0;

}  // namespace

std::shared_ptr<CZovPicture> GetCachedPicture(IEventManager* owner, const std::string& text, int32_t type)
{
    std::list<CacheEntry>& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->text == text) {
            // Relinks the node without copying it. Owner and type play no part in a hit: the
            // picture stays as its first caller had it made.
            entries.splice(entries.begin(), entries, it);
            return entries.front().picture;
        }
    }
    ++loads;
    entries.push_front({text, std::make_shared<CZovPicture>(owner, text, type)});
    // With 100 entries a miss makes 101 and the back one goes; the new picture, in front, is never
    // the one dropped.
    while (entries.size() > kPictureCacheCapacity)
        entries.pop_back();
    return entries.front().picture;
}

bool RemoveCachedPicture(const std::string& text)
{
    std::list<CacheEntry>& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->text == text) {
            entries.erase(it);
            return true;
        }
    }
    return false;
}

size_t ClearPictureCache()
{
    std::list<CacheEntry>& entries = Entries();
    const size_t count = entries.size();
    while (!entries.empty())
        entries.pop_back();
    return count;
}

size_t CachedPictureCount()
{
    return Entries().size();
}

uint64_t PictureCacheLoads()
{
    return loads;
}

CCelReference::~CCelReference()
{
    // Destroying a mere copy does this too, and the next lookup of the text loads the picture
    // again.
    RemoveCachedPicture(text_);
}

}  // namespace zov::pictures
