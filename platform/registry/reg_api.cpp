// The Reg* calls: key handles, access checks and the buffer conventions of the Win32 registry API,
// over the two hive stores.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/registry/hive_store.h"
#include "platform/registry/registry.h"

namespace platform::registry {
namespace {

// A handle opened with this bit passes every check in Allows.
constexpr REGSAM kMaximumAllowed = 0x02000000;

// The values index RegistryState::hives, so the order here and there must agree.
enum Hive { kMachine = 0, kUser = 1 };

// What a handle stands for: a hive and a path from its root, not a node of the tree. The path is
// walked again on each call, because the tree may have been reloaded or the key removed since the
// handle was opened.
struct OpenKey {
    Hive hive = kMachine;
    std::vector<std::string> path;
    REGSAM access = 0;
    bool predefined = false;
};

// The mutex guards everything here, and holding it also gives the hive stores the
// one-call-at-a-time use they require. An empty folder means that the default has not been worked
// out yet.
struct RegistryState {
    std::mutex mutex;
    std::string folder;
    HiveStore hives[2] = {HiveStore("HKEY_LOCAL_MACHINE"), HiveStore("HKEY_CURRENT_USER")};
    std::unordered_map<uintptr_t, OpenKey> handles;
    uintptr_t nextHandle = 0x1000;
};

RegistryState& State()
{
    static RegistryState* state = new RegistryState;  // outlives every static that may touch the registry
    return *state;
}

std::string DefaultFolder()
{
    if (const char* dir = std::getenv("ORVELLA_CONFIG_DIR"); dir && *dir)
        return std::string(dir) + "/registry";
    if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir && *dir == '/')  // relative ones are invalid
        return std::string(dir) + "/orvella/registry";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/orvella/registry";
}

// The default is worked out on first use and then kept, so later changes to the environment have
// no effect until an empty folder is set again.
const std::string& FolderLocked(RegistryState& s)
{
    if (s.folder.empty())
        s.folder = DefaultFolder();
    return s.folder;
}

// The open key behind a handle, with the state's lock held.
bool ResolveLocked(RegistryState& s, HKEY key, OpenKey& open)
{
    const auto value = reinterpret_cast<uintptr_t>(key);
    // Predefined handles need no opening and carry full access. The first, HKEY_CLASSES_ROOT, is
    // not a hive of its own but Software\Classes within the machine hive, so the key behind it may
    // not exist yet.
    switch (value) {
    case 0x80000000u:
        open = OpenKey{kMachine, {"Software", "Classes"}, KEY_ALL_ACCESS, true};
        return true;
    case 0x80000001u:
        open = OpenKey{kUser, {}, KEY_ALL_ACCESS, true};
        return true;
    case 0x80000002u:
        open = OpenKey{kMachine, {}, KEY_ALL_ACCESS, true};
        return true;
    default:
        break;
    }
    auto it = s.handles.find(value);
    if (it == s.handles.end())
        return false;
    open = it->second;
    return true;
}

// Every needed bit must be present, so a handle opened with KEY_QUERY_VALUE alone fails a check
// for KEY_SET_VALUE. A need of 0 always passes.
bool Allows(const OpenKey& open, REGSAM needed)
{
    return (open.access & kMaximumAllowed) != 0 || (open.access & needed) == needed;
}

// An empty path gives root itself; the first part not found gives null.
RegKey* Walk(RegKey& root, const std::vector<std::string>& path)
{
    RegKey* key = &root;
    for (const std::string& part : path) {
        key = key->FindChild(part);
        if (!key)
            return nullptr;
    }
    return key;
}

// Sets created when at least one part had to be added but never clears it, so the caller must
// start it at false.
RegKey* WalkOrCreate(RegKey& root, const std::vector<std::string>& path, bool& created)
{
    RegKey* key = &root;
    for (const std::string& part : path) {
        RegKey* child = key->FindChild(part);
        if (!child) {
            child = key->AddChild(part);
            created = true;
        }
        key = child;
    }
    return key;
}

HKEY NewHandleLocked(RegistryState& s, OpenKey open)
{
    // Values run 0x1000, 0x1004 and so on. A closed one is not handed out again by the next open,
    // so using it afterwards gives ERROR_INVALID_HANDLE instead of reaching some other key.
    uintptr_t value = s.nextHandle;
    s.nextHandle += 4;
    // The caller passes a copy of the parent's entry, which may be a predefined one. An opened key
    // must not inherit the flag, or its later removal would go unnoticed.
    open.predefined = false;
    s.handles.emplace(value, std::move(open));
    return reinterpret_cast<HKEY>(value);
}

// Trouble with the disk outranks the callback's own result: a change that succeeded in memory but
// could not be stored is reported as ERROR_WRITE_FAULT.
LONG FromStatus(HiveStatus status, LONG result)
{
    switch (status) {
    case HiveStatus::ok:
    case HiveStatus::discarded:
        return result;
    case HiveStatus::readFailed:
        return static_cast<LONG>(ERROR_READ_FAULT);
    case HiveStatus::writeFailed:
        return static_cast<LONG>(ERROR_WRITE_FAULT);
    }
    return result;
}

// The open key behind a handle that allows `needed`, or the error that says why not.
LONG CheckHandleLocked(RegistryState& s, HKEY key, REGSAM needed, OpenKey& open)
{
    if (!ResolveLocked(s, key, open))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    return Allows(open, needed) ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_ACCESS_DENIED);
}

// Runs read on the key behind `key` (or an empty key for a predefined root not made yet).
template <typename Fn>
LONG ReadKey(HKEY key, REGSAM needed, Fn read)
{
    RegistryState& s = State();
    // Held until the callback has finished. Callbacks therefore use the state they are handed and
    // must not call a Reg* function, which would lock the same mutex again and deadlock.
    std::lock_guard<std::mutex> guard(s.mutex);
    OpenKey open;
    LONG result = CheckHandleLocked(s, key, needed, open);
    if (result != ERROR_SUCCESS)
        return result;
    HiveStatus status = s.hives[open.hive].Read(FolderLocked(s), [&](const RegKey& root) {
        static const RegKey kEmpty;
        // The cast is needed only because Walk takes a non-const tree; the result is held as
        // const, so nothing is changed through it.
        const RegKey* found = Walk(const_cast<RegKey&>(root), open.path);
        if (!found && !open.predefined) {
            result = static_cast<LONG>(ERROR_KEY_DELETED);
            return;
        }
        result = read(s, open, found ? *found : kEmpty);
    });
    return FromStatus(status, result);
}

// Runs change on the key behind `key`; change sets `changed` when the hive must be stored.
template <typename Fn>
LONG WriteKey(HKEY key, REGSAM needed, Fn change)
{
    RegistryState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    OpenKey open;
    LONG result = CheckHandleLocked(s, key, needed, open);
    if (result != ERROR_SUCCESS)
        return result;
    HiveStatus status = s.hives[open.hive].Write(FolderLocked(s), [&](RegKey& root) {
        bool changed = false;
        // A predefined root is made on demand, which already sets changed. For any other handle a
        // missing key means it was removed after opening.
        RegKey* found = open.predefined ? WalkOrCreate(root, open.path, changed) : Walk(root, open.path);
        if (!found) {
            result = static_cast<LONG>(ERROR_KEY_DELETED);
            return false;
        }
        result = change(s, open, *found, changed);
        // False makes the store drop the edited tree, so a callback that fails half-way leaves no
        // trace. The store then reports ok and the callback's error reaches the caller through
        // result.
        return result == ERROR_SUCCESS && changed;
    });
    return FromStatus(status, result);
}

// A null sub-key is treated like an empty one.
bool SplitSubKey(LPCSTR subKey, std::vector<std::string>& parts)
{
    return SplitKeyPath(subKey ? std::string_view(subKey) : std::string_view(), parts);
}

// Copies text with its terminator into a buffer of *chars characters; *chars becomes the length.
LONG CopyName(const std::string& text, LPSTR buffer, LPDWORD chars)
{
    // On entry *chars counts the room including the terminator, on success the length without it:
    // "abc" needs 4 and reports 3. With room for only 3 the call fails and leaves *chars as it
    // was.
    if (text.size() >= *chars)
        return static_cast<LONG>(ERROR_MORE_DATA);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *chars = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

// Copies value data the way RegQueryValueEx does: sizes only without a buffer, ERROR_MORE_DATA with the
// needed size when the buffer is short.
LONG CopyData(const RegValue& value, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (data && !dataSize)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    if (type)
        *type = value.type;
    // Without a size pointer the caller can only be after the type or the value's existence.
    if (!dataSize)
        return ERROR_SUCCESS;
    const auto size = static_cast<DWORD>(value.data.size());
    if (data) {
        if (*dataSize < size) {
            *dataSize = size;
            return static_cast<LONG>(ERROR_MORE_DATA);
        }
        if (size != 0)
            std::memcpy(data, value.data.data(), size);
        // Text stored without its terminator still reads as a terminated string when there is room.
        const bool text = value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ;
        // The added zero is not counted: two stored bytes read into room for eight set data[2],
        // yet the reported size stays 2.
        if (text && *dataSize > size)
            data[size] = 0;
    }
    *dataSize = size;
    return ERROR_SUCCESS;
}

}  // namespace

// Open handles survive the switch, since they hold paths rather than nodes; their next use looks
// the path up in the new folder.
void SetStorageFolder(const std::string& folder)
{
    RegistryState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.folder = folder;
}

std::string StorageFolder()
{
    RegistryState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    return FolderLocked(s);
}

}  // namespace platform::registry

using namespace platform::registry;

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR keyClass, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                    PHKEY result, LPDWORD disposition)
{
    std::vector<std::string> parts;
    if (!result || !SplitSubKey(subKey, parts))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    // No right is demanded up front, because the one needed depends on whether the key already
    // exists.
    return WriteKey(key, 0, [&](RegistryState& s, const OpenKey& open, RegKey& base, bool& changed) {
        // Looked up before anything is added: opening an existing key needs no right on the
        // parent, while making one needs KEY_CREATE_SUB_KEY.
        if (!Walk(base, parts) && !Allows(open, KEY_CREATE_SUB_KEY))
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        bool created = false;
        RegKey* target = WalkOrCreate(base, parts, created);
        // Only the last key on the path gets the class. It is sure to be new here, since nothing
        // can already exist below a key that was just added.
        if (created)
            target->keyClass = keyClass ? keyClass : "";
        // Keeps a true that WriteKey set when it made a predefined root. Merely opening an
        // existing key leaves changed false, and the hive file is not rewritten.
        changed = changed || created;
        OpenKey opened = open;
        // Paths are kept from the hive's root, so the new handle joins the parent's path and the
        // parts: Software\Classes with ".abc" becomes three parts. It does not depend on the
        // parent's handle staying open.
        opened.path.insert(opened.path.end(), parts.begin(), parts.end());
        opened.access = access;
        *result = NewHandleLocked(s, std::move(opened));
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    std::vector<std::string> parts;
    if (!result || !SplitSubKey(subKey, parts))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    // Never creates anything, so the shared lock of a read is enough. The access asked for is
    // recorded in the new handle and checked when that handle is used.
    return ReadKey(key, 0, [&](RegistryState& s, const OpenKey& open, const RegKey& base) {
        if (!Walk(const_cast<RegKey&>(base), parts))
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        OpenKey opened = open;
        opened.path.insert(opened.path.end(), parts.begin(), parts.end());
        opened.access = access;
        *result = NewHandleLocked(s, std::move(opened));
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegCloseKey(HKEY key)
{
    RegistryState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    OpenKey open;
    if (!ResolveLocked(s, key, open))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    // A predefined handle has no entry in the table, so closing it erases nothing and still
    // succeeds.
    s.handles.erase(reinterpret_cast<uintptr_t>(key));
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key)
{
    // Every change is on disk when its call returns.
    RegistryState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    OpenKey open;
    return ResolveLocked(s, key, open) ? ERROR_SUCCESS : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    return ReadKey(key, KEY_QUERY_VALUE, [&](RegistryState&, const OpenKey&, const RegKey& found) {
        // A null name means the unnamed value, which is kept under "".
        const RegValue* value = found.FindValue(valueName ? valueName : "");
        if (!value)
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        return CopyData(*value, type, data, dataSize);
    });
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    std::string name = valueName ? valueName : "";
    if (name.size() > kMaxValueNameLength || dataSize > kMaxValueData)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    // Null data is accepted only with a size of zero, which stores an empty value.
    if (!data && dataSize != 0)
        return static_cast<LONG>(ERROR_NOACCESS);
    // Copied before the lock is taken. The move below is sound because the store runs the callback
    // at most once.
    std::vector<uint8_t> bytes(data, data + dataSize);
    return WriteKey(key, KEY_SET_VALUE, [&](RegistryState&, const OpenKey&, RegKey& found, bool& changed) {
        found.SetValue(name, type, std::move(bytes));
        // Set even when the new data equals the old, so each successful call writes the hive file
        // again.
        changed = true;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    return WriteKey(key, KEY_SET_VALUE, [&](RegistryState&, const OpenKey&, RegKey& found, bool& changed) {
        if (!found.DeleteValue(valueName ? valueName : ""))
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        changed = true;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

namespace {

// Removes the key at parts below base; `whole` allows keys that still have sub-keys.
LONG RemoveKey(HKEY key, const std::vector<std::string>& parts, bool whole)
{
    return WriteKey(key, 0, [&](RegistryState&, const OpenKey&, RegKey& base, bool& changed) {
        // parts must not be empty, since its last element is split off here; both callers make
        // sure of that. With "A\B\C" the parent path is A, B and the key removed is C.
        std::vector<std::string> parentPath(parts.begin(), parts.end() - 1);
        RegKey* parent = Walk(base, parentPath);
        RegKey* target = parent ? parent->FindChild(parts.back()) : nullptr;
        if (!target)
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        // Tested before the removal, because RemoveChild would take everything below the key with
        // it.
        if (!whole && !target->children.empty())
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        parent->RemoveChild(parts.back());
        changed = true;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

}  // namespace

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    std::vector<std::string> parts;
    // An empty path is refused because it would name the key behind the handle, and removal needs
    // a parent to work on.
    if (!subKey || !SplitSubKey(subKey, parts) || parts.empty())
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return RemoveKey(key, parts, false);
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey)
{
    std::vector<std::string> parts;
    if (!SplitSubKey(subKey, parts))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    // With a path the named key goes together with all below it. Without one, the key behind the
    // handle is emptied but stays, and its open handles remain usable.
    if (!parts.empty())
        return RemoveKey(key, parts, true);
    return WriteKey(key, KEY_SET_VALUE, [&](RegistryState&, const OpenKey&, RegKey& found, bool& changed) {
        // Worked out before the clearing, which would make it false every time. A key that is
        // already empty causes no store.
        changed = !found.values.empty() || !found.children.empty();
        found.values.clear();
        found.children.clear();
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPSTR keyClass, LPDWORD classChars,
                  FILETIME* lastWriteTime)
{
    if (!name || !nameChars)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](RegistryState&, const OpenKey&, const RegKey& found) {
        // The index is a position at the time of this call. Removing a key between calls can shift
        // the later ones, so a caller that deletes as it goes must not simply count upwards.
        const RegKey* child = found.ChildAt(index);
        if (!child)
            return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
        LONG result = CopyName(child->name, name, nameChars);
        // The class is copied only after the name fitted. If the class buffer is too short the
        // call reports ERROR_MORE_DATA although the name has already been delivered.
        if (result == ERROR_SUCCESS && keyClass && classChars)
            result = CopyName(child->keyClass, keyClass, classChars);
        // The tree keeps no write times, so a zero time is reported.
        if (lastWriteTime)
            *lastWriteTime = FILETIME{0, 0};
        return result;
    });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameChars, LPDWORD, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize)
{
    if (!valueName || !valueNameChars)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return ReadKey(key, KEY_QUERY_VALUE, [&](RegistryState&, const OpenKey&, const RegKey& found) {
        if (index >= found.values.size())
            return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
        const RegValue& value = found.values[index];
        // The name comes first: if it does not fit, type, data and their size are left untouched.
        // If only the data does not fit, the name is already filled in and *dataSize holds the
        // size needed.
        LONG result = CopyName(value.name, valueName, valueNameChars);
        if (result != ERROR_SUCCESS)
            return result;
        return CopyData(value, type, data, dataSize);
    });
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyChars,
                     LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                     LPDWORD securityDescriptorBytes, FILETIME* lastWriteTime)
{
    return ReadKey(key, KEY_QUERY_VALUE, [&](RegistryState&, const OpenKey&, const RegKey& found) {
        // The maxima stay 0 for a key without sub-keys or values. Names are measured without their
        // terminator, so a longest name of 7 calls for a buffer of 8 in the enumeration calls.
        DWORD maxSub = 0, maxClass = 0, maxName = 0, maxData = 0;
        for (const auto& entry : found.children) {
            maxSub = std::max(maxSub, static_cast<DWORD>(entry.second->name.size()));
            maxClass = std::max(maxClass, static_cast<DWORD>(entry.second->keyClass.size()));
        }
        for (const RegValue& value : found.values) {
            maxName = std::max(maxName, static_cast<DWORD>(value.name.size()));
            maxData = std::max(maxData, static_cast<DWORD>(value.data.size()));
        }
        if (subKeys)
            *subKeys = static_cast<DWORD>(found.children.size());
        if (maxSubKeyChars)
            *maxSubKeyChars = maxSub;
        if (maxClassChars)
            *maxClassChars = maxClass;
        if (values)
            *values = static_cast<DWORD>(found.values.size());
        if (maxValueNameChars)
            *maxValueNameChars = maxName;
        if (maxValueBytes)
            *maxValueBytes = maxData;
        if (securityDescriptorBytes)
            *securityDescriptorBytes = 0;
        if (lastWriteTime)
            *lastWriteTime = FILETIME{0, 0};
        // Comes last so that the counts and maxima are already filled in when a short class buffer
        // makes the call return ERROR_MORE_DATA.
        if (keyClass && classChars)
            return CopyName(found.keyClass, keyClass, classChars);
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}
