/*
 * Implements directory searches as snapshots. FindFirstFileA lists the folder once, gives aliases
 * to long names that lack one, keeps the entries that match the pattern in a FindObject and
 * returns the first. FindNextFileA only walks that stored list, so later changes in the folder do
 * not show, and FindClose drops it. Names are handled as UTF-8 and converted to the caller's code
 * page when a result is filled in.
 */
#include <cstring>
#include <set>

#include "platform/drives/paths.h"
#include "platform/files/attribute_data.h"
#include "platform/files/files.h"
#include "platform/files/name_match.h"
#include "platform/text/codepage.h"

using namespace platform::files;
using platform::FailWith;

namespace {

class FindObject : public platform::kernel::KernelObject {
public:
    // Filled completely before the handle exists; afterwards only `next`, the index of the entry
    // to hand out, moves.
    std::vector<FileInfo> found;
    size_t next = 0;
};

std::string ToCp932OrQuestion(const std::string& utf8) {
    // The exact conversion is tried first; the fallback through UTF-16 lets the system substitute
    // characters it cannot map. Text that is not valid UTF-8 becomes "?".
    if (auto converted = platform::text::Utf8ToCp932(utf8)) return *converted;
    auto wide = platform::text::ToUtf16(utf8, CP_UTF8);
    if (!wide) return "?";
    // Room for two bytes per UTF-16 unit, the most a double-byte code page needs.
    std::string out(wide->size() * 2 + 1, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, wide->data(), static_cast<int>(wide->size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

void Fill(const FileInfo& info, WIN32_FIND_DATAA* data) {
    // Zeroing comes first: strncpy adds no terminator when it fills its limit, so the last byte of
    // each name field must already be zero. Longer names are cut.
    std::memset(data, 0, sizeof *data);
    FillAttributeData(info, data);
    const std::string name = ToCp932OrQuestion(info.name);
    std::strncpy(data->cFileName, name.c_str(), sizeof data->cFileName - 1);
    std::strncpy(data->cAlternateFileName, info.shortName.c_str(), sizeof data->cAlternateFileName - 1);
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (data == nullptr) return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    platform::paths::Resolved r;
    DWORD error = platform::paths::Resolve(pattern, &r);
    if (error == ERROR_SUCCESS && r.kind != platform::paths::Resolved::Kind::File) error = ERROR_INVALID_NAME;
    if (error == ERROR_SUCCESS && r.path.empty()) error = ERROR_FILE_NOT_FOUND;  // "X:\" names no entry
    if (error != ERROR_SUCCESS) return FailWith(error, INVALID_HANDLE_VALUE);
    const size_t slash = r.path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : r.path.substr(0, slash);
    const std::string wanted = slash == std::string::npos ? r.path : r.path.substr(slash + 1);

    // A search for one name (no wildcard) reads the names only, and the rest of the entries it finds.
    const bool oneName = !HasWildcard(wanted);
    std::vector<FileInfo> entries;
    error = oneName ? r.volume->ListNames(directory, &entries) : r.volume->List(directory, &entries);
    // What is missing here is the folder being searched, not an entry in it, so the error changes
    // to the path form.
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
    if (error != ERROR_SUCCESS) return FailWith(error, INVALID_HANDLE_VALUE);

    // Aliases for long names that the volume did not give one.
    std::set<std::string> taken;
    for (const auto& e : entries) {
        if (!e.shortName.empty()) taken.insert(e.shortName);
    }
    // Existing aliases are collected first so that new ones avoid them. This covers the whole
    // listing before matching, because a pattern may match an entry by its alias alone.
    ShortNameMaker aliases(std::move(taken));
    for (auto& e : entries) {
        if (!e.shortName.empty()) continue;
        const std::string cp932 = ToCp932OrQuestion(e.name);
        if (IsShortName(cp932)) continue;
        e.shortName = aliases.Make(cp932);
    }

    auto find = std::make_shared<FindObject>();
    if (!directory.empty()) {
        // Inside a folder the list starts with "." and "..", as the original platform gives them.
        FileInfo self;
        if (r.volume->Stat(directory, &self) == ERROR_SUCCESS) {
            for (const char* dots : {".", ".."}) {
                if (!MatchWildcard(wanted, dots)) continue;
                // Both entries carry the folder's own attributes and times. They too must match
                // the pattern: "*.txt" gives neither.
                FileInfo entry = self;
                entry.name = dots;
                entry.shortName.clear();
                find->found.push_back(entry);
            }
        }
    }
    for (auto& e : entries) {
        // Aliases are in code page 932 while the pattern is UTF-8, so the alias is converted back
        // before comparing.
        const auto alias = platform::text::Cp932ToUtf8(e.shortName);
        if (MatchWildcard(wanted, e.name) || (!e.shortName.empty() && alias && MatchWildcard(wanted, *alias))) {
            if (oneName) {
                FileInfo full;
                if (r.volume->Stat(directory.empty() ? e.name : directory + "/" + e.name, &full) != ERROR_SUCCESS)
                    continue;  // gone meanwhile
                // Stat's result replaces the entry, so the listed name and the alias made above
                // are carried over.
                full.name = std::move(e.name);
                full.shortName = std::move(e.shortName);
                e = std::move(full);
            }
            find->found.push_back(std::move(e));
        }
    }
    if (find->found.empty()) return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    Fill(find->found[0], data);
    // The first entry goes out with the handle. With three matches, FindNextFileA succeeds twice
    // and then reports ERROR_NO_MORE_FILES.
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return platform::kernel::InsertHandle(find);
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    auto find = platform::kernel::LookupHandleAs<FindObject>(handle);
    if (!find || data == nullptr) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (find->next >= find->found.size()) return FailWith(ERROR_NO_MORE_FILES, FALSE);
    Fill(find->found[find->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    // The type check keeps FindClose from closing a file or other handle passed by mistake.
    if (!platform::kernel::LookupHandleAs<FindObject>(handle)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    platform::kernel::RemoveHandle(handle);
    return TRUE;
}
