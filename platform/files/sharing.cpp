/*
 * Decides whether a new open of a file can live beside the opens already there. AcquireShare turns
 * the access and share flags into comparable bits, checks them against each entry under the file's
 * key, and adds an entry that lasts as long as the returned token. AllOpensAllowDelete reads the
 * same entries before a delete or rename. One mutex guards the table.
 */
#include "platform/files/sharing.h"

#include <cctype>
#include <map>
#include <mutex>

namespace platform::files {
namespace {

constexpr DWORD kRead = 1;
constexpr DWORD kWrite = 2;
constexpr DWORD kDelete = 4;

// Execute access counts as reading. Attribute rights such as FILE_READ_ATTRIBUTES add no bit, so
// an open with only those yields 0.
DWORD Rights(DWORD access) {
    DWORD rights = 0;
    if ((access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA)) != 0) rights |= kRead;
    if ((access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0) rights |= kWrite;
    if ((access & (GENERIC_ALL | DELETE)) != 0) rights |= kDelete;
    return rights;
}

DWORD Allowed(DWORD share) {
    DWORD allowed = 0;
    if ((share & FILE_SHARE_READ) != 0) allowed |= kRead;
    if ((share & FILE_SHARE_WRITE) != 0) allowed |= kWrite;
    if ((share & FILE_SHARE_DELETE) != 0) allowed |= kDelete;
    return allowed;
}

struct Open {
    DWORD rights;
    DWORD allowed;
};

using Key = std::pair<const Volume*, std::string>;

struct Table {
    std::mutex lock;
    std::map<Key, std::map<uint64_t, Open>> files;
    // Ids start at 1 because the id becomes the token's pointer value, and a null token means a
    // sharing violation.
    uint64_t next = 1;
};
Table& TheTable() {
    // Never destroyed, so a token released while the program shuts down still finds the table and
    // its mutex.
    static Table* table = new Table;
    return *table;
}

Key MakeKey(const Volume& volume, const std::string& path) {
    std::string folded = path;
    if (volume.CaseInsensitive()) {
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return {&volume, folded};
}

}  // namespace

std::shared_ptr<void> AcquireShare(const Volume& volume, const std::string& path, DWORD access, DWORD share) {
    const DWORD rights = Rights(access);
    const DWORD allowed = Allowed(share);
    // An open without data rights (attributes only) takes no part in sharing, either way.
    if (rights == 0) return std::make_shared<int>(0);
    Table& t = TheTable();
    const Key key = MakeKey(volume, path);
    uint64_t id;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto& opens = t.files[key];
        for (const auto& [other, open] : opens) {
            (void)other;
            // The test runs both ways: each side must allow what the other does. A reader sharing
            // only reads (rights 1, allowed 1) blocks a new writer, as 2 & ~1 is 2, whatever the
            // writer shares.
            if ((rights & ~open.allowed) != 0 || (open.rights & ~allowed) != 0) {
                if (opens.empty()) t.files.erase(key);
                return nullptr;
            }
        }
        id = t.next++;
        opens.emplace(id, Open{rights, allowed});
    }
    // The token owns nothing; its deleter gives the place back.
    return std::shared_ptr<void>(reinterpret_cast<void*>(static_cast<uintptr_t>(id)), [key, id](void*) {
        Table& table = TheTable();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.files.find(key);
        if (it == table.files.end()) return;
        it->second.erase(id);
        // Files without opens leave the table, so it holds only files in use.
        if (it->second.empty()) table.files.erase(it);
    });
}

bool AllOpensAllowDelete(const Volume& volume, const std::string& path) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.files.find(MakeKey(volume, path));
    // No entry means no open with data or delete rights; opens for attributes only do not stand in
    // the way.
    if (it == t.files.end()) return true;
    for (const auto& [id, open] : it->second) {
        (void)id;
        if ((open.allowed & kDelete) == 0) return false;
    }
    return true;
}

}  // namespace platform::files
