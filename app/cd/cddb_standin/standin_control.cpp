/*
 * Answers the CDDB control's COM calls inside the process from a disc database folder, with one
 * StandInState shared by the Control objects. Install fills that state and registers the class
 * factory; a client then creates a Control, registers a user, looks up a TOC text and collects the
 * result with GetMatchedDisc. One match is a complete Disc, while several come as a Discs list
 * whose items go to GetFullDisc for their tracks. User and option objects are detached copies that
 * take effect when handed back. The state's lock is not held while the database is searched.
 */
#include "app/cd/cddb_standin/standin_control.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "app/cd/cddb/cd_audio_device.h"
#include "app/cd/cddb_standin/control_store.h"
#include "app/cd/cddb_standin/disc_database.h"
#include "app/cd/cddb_standin/disc_id.h"

namespace cddb_standin {
namespace {

using platform::ole::ComObject;

// Returns the code unchanged, so a caller can report and return in one statement. An empty
// description leaves the thread's current error information as it was.
HRESULT Fail(HRESULT code, const std::u16string& description)
{
    if (!description.empty()) {
        IErrorInfo* info = platform::ole::NewErrorInfo(description, u"CDDB control");
        SetErrorInfo(0, info);
        // SetErrorInfo keeps its own reference, so the one from NewErrorInfo is given up here.
        info->Release();
    }
    return code;
}

// A failure injected for the operation, used once.
bool TakeFault(const char* operation, HRESULT* code)
{
    StandInState& state = State();
    StandInFault fault;
    {
        // The fault is copied and erased in this scope, so two threads cannot both get it, and the
        // error information is built after the lock is gone.
        std::lock_guard<std::mutex> hold(state.lock);
        const auto found = state.faults.find(operation);
        if (found == state.faults.end())
            return false;
        fault = found->second;
        state.faults.erase(found);
    }
    *code = Fail(fault.code, fault.description);
    return true;
}

// Hands out a new BSTR that the caller must free. An empty text gives a zero-length BSTR rather
// than null, so a null result means that memory ran out.
HRESULT Give(const std::u16string& text, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Widens byte by byte, which is right for ASCII only; use it for identifiers, not for titles.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A null BSTR counts as an empty string, by the COM convention. The length comes from the BSTR
// itself, so embedded null characters are kept.
std::u16string Text(BSTR text)
{
    return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// Keeps the options and the user in the stand-in's own file before they take effect; the state's lock is
// held. Without a file they are kept in memory only.
HRESULT Keep(const StandInOptions& options, const std::u16string& handle, const std::u16string& password)
{
    StandInState& state = State();
    if (!state.storePath.empty() && !SaveControlStore(state.storePath, {options, handle, password}))
        return Fail(E_FAIL, u"The control's settings cannot be kept.");
    // RegisterUser passes the state's own options and SetOptions the state's own handle and
    // password, so some of these are self-assignments, which change nothing.
    state.options = options;
    state.userHandle = handle;
    state.userPassword = password;
    return S_OK;
}

// Looks for hiragana and katakana, the main block of CJK ideographs, or half-width katakana. One
// such character is enough, and ideographs count without any kana beside them.
bool HasJapanese(const std::u16string& text)
{
    for (const char16_t c : text) {
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF66 && c <= 0xFF9F))
            return true;
    }
    return false;
}

// Carries a handle and password from the client to RegisterUser, which reads the members directly.
// Setting them here registers nobody.
class UserInfo final : public ComObject<ICDDBUserInfo> {
public:
    UserInfo() : ComObject(IID_ICDDBUserInfo) {}
    HRESULT SetUserHandle(BSTR handle) override
    {
        handle_ = Text(handle);
        return S_OK;
    }
    HRESULT SetUserPassword(BSTR password) override
    {
        password_ = Text(password);
        return S_OK;
    }
    std::u16string handle_, password_;
};

// A private copy of the options. The setters change only values_, and the process-wide options
// follow when the object is passed to SetOptions. The Set overloads choose between text and number
// by the field's type.
class Options final : public ComObject<ICDDBOptions> {
public:
    explicit Options(const StandInOptions& values) : ComObject(IID_ICDDBOptions), values_(values) {}
    HRESULT SetLanguageId(BSTR id) override { return Set(values_.languageId, id); }
    HRESULT GetLocalFolder(BSTR* folder) override { return Give(values_.localFolder, folder); }
    HRESULT SetLocalFolder(BSTR folder) override { return Set(values_.localFolder, folder); }
    HRESULT GetLocalSizeMB(LONG* size) override { return Get(values_.localSizeMB, size); }
    HRESULT SetLocalSizeMB(LONG size) override { return Set(values_.localSizeMB, size); }
    HRESULT GetProxyServer(BSTR* server) override { return Give(values_.proxyServer, server); }
    HRESULT SetProxyServer(BSTR server) override { return Set(values_.proxyServer, server); }
    HRESULT GetProxyPort(LONG* port) override { return Get(values_.proxyPort, port); }
    HRESULT SetProxyPort(LONG port) override { return Set(values_.proxyPort, port); }
    HRESULT GetTimeout(LONG* timeout) override { return Get(values_.timeoutMs, timeout); }
    HRESULT SetTimeout(LONG timeout) override { return Set(values_.timeoutMs, timeout); }
    HRESULT SetProxyUserName(BSTR name) override { return Set(values_.proxyUserName, name); }
    HRESULT SetProxyPassword(BSTR password) override { return Set(values_.proxyPassword, password); }
    HRESULT GetLookupFlags(LONG* flags) override { return Get(values_.lookupFlags, flags); }
    HRESULT SetLookupFlags(LONG flags) override { return Set(values_.lookupFlags, flags); }
    HRESULT SetProgressEvents(LONG on) override { return Set(values_.progressEvents, on); }

    StandInOptions values_;

private:
    static HRESULT Set(std::u16string& field, BSTR value)
    {
        field = Text(value);
        return S_OK;
    }
    static HRESULT Set(LONG& field, LONG value)
    {
        field = value;
        return S_OK;
    }
    static HRESULT Get(LONG field, LONG* out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = field;
        return S_OK;
    }
};

class Track final : public ComObject<ICDDBTrack> {
public:
    Track(std::u16string title, std::u16string artist)
        : ComObject(IID_ICDDBTrack), title_(std::move(title)), artist_(std::move(artist)) {}
    HRESULT GetTitle(BSTR* title) override { return Give(title_, title); }
    HRESULT GetArtist(BSTR* artist) override { return Give(artist_, artist); }

private:
    std::u16string title_, artist_;
};

// A matched disc: complete, or a candidate of several that carries only its titles and identifiers.
class Disc final : public ComObject<ICDDBDisc> {
public:
    Disc(DiscMatch match, bool complete) : ComObject(IID_ICDDBDisc), match_(std::move(match)), complete_(complete) {}

    HRESULT GetToc(BSTR* toc) override
    {
        cddb::DiscToc value;
        value.trackStarts = match_.disc.frameOffsets;
        // The record gives the length in whole seconds, so the lead-out is rebuilt from it and
        // falls on a full second: 3000 seconds become frame 225000.
        value.leadOut = match_.disc.discLengthSeconds * kFramesPerSecond;
        return Give(complete_ ? TocText(value) : u"", toc);
    }
    HRESULT GetTitle(BSTR* title) override { return Give(match_.disc.title, title); }
    HRESULT GetArtist(BSTR* artist) override { return Give(match_.disc.artist, artist); }
    // A candidate reports 0 tracks, in line with GetTrack, which refuses every number for it. The
    // client needs GetFullDisc first.
    HRESULT GetTrackCount(LONG* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = complete_ ? static_cast<LONG>(match_.disc.trackTitles.size()) : 0;
        return S_OK;
    }
    HRESULT GetIdentifier1(BSTR* id) override { return Give(Wide(match_.idText), id); }
    HRESULT GetIdentifier2(BSTR* id) override { return Give(Wide(match_.category), id); }
    HRESULT GetNote(BSTR* note) override { return Give(match_.disc.extendedData, note); }
    // One Japanese character in the disc's title or artist, or in those of a track, marks the
    // whole disc as Japanese. The loop stops at the first hit.
    HRESULT GetLanguageId(BSTR* language) override
    {
        bool japanese = HasJapanese(match_.disc.title) || HasJapanese(match_.disc.artist);
        for (size_t i = 0; i < match_.disc.trackTitles.size() && !japanese; ++i)
            japanese = HasJapanese(match_.disc.trackTitles[i]) || HasJapanese(match_.disc.trackArtists[i]);
        return Give(japanese ? u"44" : u"1", language);
    }
    HRESULT GetTrack(LONG number, ICDDBTrack** track) override
    {
        if (track == nullptr)
            return E_POINTER;
        *track = nullptr;
        // Track numbers count from 1. Number 0 has to be refused here, because the subtraction
        // below would turn it into an index far out of range.
        if (!complete_ || number < 1 || static_cast<size_t>(number) > match_.disc.trackTitles.size())
            return Fail(E_INVALIDARG, u"There is no such track.");
        const size_t i = static_cast<size_t>(number - 1);
        *track = new Track(match_.disc.trackTitles[i], match_.disc.trackArtists[i]);
        return S_OK;
    }

    const DiscMatch& Match() const { return match_; }

private:
    DiscMatch match_;
    bool complete_;
};

// The matches of one look-up when there are several. GetItem builds a new candidate Disc from a
// copy on each call, so asking twice for a position gives two separate objects, and each stays
// valid after this list is gone.
class Discs final : public ComObject<ICDDBDiscs> {
public:
    explicit Discs(std::vector<DiscMatch> matches) : ComObject(IID_ICDDBDiscs), matches_(std::move(matches)) {}
    HRESULT GetCount(LONG* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = static_cast<LONG>(matches_.size());
        return S_OK;
    }
    HRESULT GetItem(LONG position, ICDDBDisc** disc) override
    {
        if (disc == nullptr)
            return E_POINTER;
        *disc = nullptr;
        if (position < 1 || static_cast<size_t>(position) > matches_.size())
            return Fail(E_INVALIDARG, u"There is no such candidate.");
        *disc = new Disc(matches_[static_cast<size_t>(position - 1)], false);
        return S_OK;
    }

private:
    std::vector<DiscMatch> matches_;
};

// Owns one reference to the result of its latest successful look-up. The user, the options and the
// look-up cache belong to the process, so a second Control sees a user registered through the
// first.
class Control final : public ComObject<ICDDBControl> {
public:
    Control() : ComObject(IID_ICDDBControl)
    {
        std::lock_guard<std::mutex> hold(State().lock);
        ++State().liveControls;
    }
    ~Control() override
    {
        if (match_ != nullptr)
            match_->Release();
        std::lock_guard<std::mutex> hold(State().lock);
        --State().liveControls;
    }

    // A non-empty handle is what counts as registered; the password plays no part.
    HRESULT GetRegisteredUser(LONG, LONG* registered) override
    {
        if (registered == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(State().lock);
        *registered = State().userHandle.empty() ? 0 : 1;
        return S_OK;
    }
    HRESULT SetClientRegistration(BSTR clientId, BSTR clientKey, BSTR version, BSTR registration) override
    {
        StandInState& state = State();
        std::lock_guard<std::mutex> hold(state.lock);
        state.clientId = Text(clientId);
        state.clientKey = Text(clientKey);
        state.version = Text(version);
        state.registration = Text(registration);
        return S_OK;
    }
    // The new object is empty even when a user is registered, so the current handle and password
    // cannot be read through it. The caller owns its first reference.
    HRESULT GetUserInfo(ICDDBUserInfo** info) override
    {
        if (info == nullptr)
            return E_POINTER;
        *info = new UserInfo;
        return S_OK;
    }
    HRESULT RegisterUser(ICDDBUserInfo* info) override
    {
        HRESULT fault = S_OK;
        // An injected fault is taken before the arguments are examined, so it is returned, and
        // used up, even by a call that would have failed anyway.
        if (TakeFault("RegisterUser", &fault))
            return fault;
        // The values are read from the object's members, so only this component's own class will
        // do. A null pointer also ends as E_INVALIDARG.
        auto* user = dynamic_cast<UserInfo*>(info);
        if (user == nullptr)
            return E_INVALIDARG;
        if (user->handle_.empty())
            return Fail(kErrorNoUser, u"A user handle is needed to register.");
        StandInState& state = State();
        // Taken only after TakeFault has returned, because that locks the same mutex and
        // std::mutex is not recursive. Keep expects it to be held.
        std::lock_guard<std::mutex> hold(state.lock);
        return Keep(state.options, user->handle_, user->password_);
    }
    HRESULT GetOptions(ICDDBOptions** options) override
    {
        if (options == nullptr)
            return E_POINTER;
        // The options are copied under the lock, so the new object cannot mix values from before
        // and after a SetOptions on another thread.
        std::lock_guard<std::mutex> hold(State().lock);
        *options = new Options(State().options);
        return S_OK;
    }
    // Replaces the whole set, not just changed values. A client therefore starts from GetOptions,
    // changes what it needs and hands that object back; of two clients doing so at once, the later
    // one's set remains.
    HRESULT SetOptions(ICDDBOptions* options) override
    {
        HRESULT fault = S_OK;
        if (TakeFault("SetOptions", &fault))
            return fault;
        auto* values = dynamic_cast<Options*>(options);
        if (values == nullptr)
            return E_INVALIDARG;
        StandInState& state = State();
        std::lock_guard<std::mutex> hold(state.lock);
        return Keep(values->values_, state.userHandle, state.userPassword);
    }
    HRESULT TocFromMciDevice(LONG deviceId, BSTR* toc) override
    {
        if (toc == nullptr)
            return E_POINTER;
        *toc = nullptr;
        cddb::DiscToc value;
        // Device 0 is refused without asking the drive. A list with no tracks or more than 99 is
        // refused too, since ParseTocText would not accept its text in a later LookUpToc.
        if (deviceId == 0 || !cddb::GetCdAudioDevice().ReadToc(static_cast<uint32_t>(deviceId), &value) ||
            value.trackStarts.empty() || value.trackStarts.size() > kMaxTracks)
            return Fail(E_FAIL, u"The drive has no audio disc.");
        return Give(TocText(value), toc);
    }
    // Checks the fault, the text, the user and the database in that order. Each of these failures
    // returns before match_ and matchCode are touched, so the result of an earlier look-up stays
    // available.
    HRESULT LookUpToc(BSTR tocText, LONG, LONG* matchCode) override
    {
        if (matchCode == nullptr)
            return E_POINTER;
        HRESULT fault = S_OK;
        if (TakeFault("LookUpToc", &fault))
            return fault;
        const auto toc = ParseTocText(Text(tocText));
        if (!toc)
            return Fail(E_INVALIDARG, u"The table of contents cannot be read.");
        std::string folder;
        bool fuzzy = false;
        {
            // The folder and the flag are copied out so that the search below runs without the
            // lock and does not hold up other controls.
            std::lock_guard<std::mutex> hold(State().lock);
            if (State().userHandle.empty())
                return Fail(kErrorNoUser, u"No user is registered.");
            folder = State().databaseFolder;
            fuzzy = (State().options.lookupFlags & kCddbSecondPass) != 0;
        }
        std::vector<DiscMatch> matches;
        std::string damaged;
        // A search that ends without a matching record is not an error here: an empty list of
        // matches becomes kCddbNoMatch further down.
        switch (DiscDatabase(folder).Find(*toc, fuzzy, &matches, &damaged)) {
        case LookupResult::kNoDatabase: return Fail(kCddbErrorNotFoundSilent, u"The disc database cannot be reached.");
        case LookupResult::kDamagedRecord:
            return Fail(kErrorDamagedRecord, u"The disc record " + Wide(damaged) + u" cannot be read.");
        case LookupResult::kFound: break;
        }
        {
            std::lock_guard<std::mutex> hold(State().lock);
            // Recorded even when nothing matched. The cache is a set, so looking up the same disc
            // again adds nothing.
            State().lookedUp.insert(CddbDiscId(*toc));
        }
        if (match_ != nullptr)
            match_->Release();
        // The branch for no match assigns nothing, so without this the pointer to the released
        // object would be used and released again.
        match_ = nullptr;
        if (matches.empty()) {
            *matchCode = kCddbNoMatch;
        } else if (matches.size() == 1) {
            *matchCode = kCddbOneMatch;
            // The object's first reference passes to match_, so no AddRef is needed. The cast
            // names the interface through which it is stored as IUnknown.
            match_ = static_cast<ICDDBDisc*>(new Disc(std::move(matches.front()), true));
        } else {
            *matchCode = kCddbSeveralMatches;
            match_ = static_cast<ICDDBDiscs*>(new Discs(std::move(matches)));
        }
        return S_OK;
    }
    // The client must query the returned object according to the match code: ICDDBDisc after
    // kCddbOneMatch, ICDDBDiscs after kCddbSeveralMatches.
    HRESULT GetMatchedDisc(IUnknown** match) override
    {
        if (match == nullptr)
            return E_POINTER;
        *match = match_;
        // Covers both a control that has not looked anything up and a last look-up without a
        // match.
        if (match_ == nullptr)
            return Fail(kErrorNoMatchYet, u"Nothing was matched.");
        // The caller gets a reference of its own, so the object outlives the next look-up, which
        // releases the one held here.
        match_->AddRef();
        return S_OK;
    }
    // Loads the record again by the candidate's category and id text instead of reusing the
    // candidate's data, and returns a Disc that gives out its tracks. A null disc, or one of
    // another class, gives E_INVALIDARG.
    HRESULT GetFullDisc(ICDDBDisc* disc, LONG, ICDDBDisc** full) override
    {
        if (full == nullptr)
            return E_POINTER;
        *full = nullptr;
        HRESULT fault = S_OK;
        if (TakeFault("GetFullDisc", &fault))
            return fault;
        auto* candidate = dynamic_cast<Disc*>(disc);
        if (candidate == nullptr)
            return E_INVALIDARG;
        std::string folder;
        {
            std::lock_guard<std::mutex> hold(State().lock);
            folder = State().databaseFolder;
        }
        DiscMatch match;
        if (!DiscDatabase(folder).Load(candidate->Match().category, candidate->Match().idText, &match))
            return Fail(kErrorDamagedRecord, u"The disc record cannot be read.");
        *full = new Disc(std::move(match), true);
        return S_OK;
    }
    HRESULT ClearLocalDatabase(LONG part) override
    {
        HRESULT fault = S_OK;
        if (TakeFault("ClearLocalDatabase", &fault))
            return fault;
        if (part != kCddbClearDiscs && part != kCddbClearLookups)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(State().lock);
        // Either part empties the same look-up cache; clearedParts keeps which one was asked for.
        State().lookedUp.clear();
        State().clearedParts.push_back(part);
        return S_OK;
    }

private:
    IUnknown* match_ = nullptr;
};

class ControlFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        // No reference is counted here, since the factory's lifetime does not depend on its count.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One factory for the process: its count does not end it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* control = new Control;
        // QueryInterface adds the caller's reference and the Release drops the one from creation.
        // If the interface is not supported, that Release destroys the control and liveControls
        // goes down again.
        const HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

ControlFactory factory;
// Guards cookie. Install takes this lock first and the state's lock inside it; other code needing
// both must keep that order to avoid a deadlock.
std::mutex installLock;
// 0 means that no class object is registered.
DWORD cookie = 0;

}  // namespace

// storePath stays set, so the next Keep writes over the stored file. liveControls stays as well,
// because it counts objects that still exist.
void StandInState::Reset()
{
    std::lock_guard<std::mutex> hold(lock);
    options = StandInOptions{};
    userHandle.clear();
    userPassword.clear();
    clientId.clear();
    clientKey.clear();
    version.clear();
    registration.clear();
    lookedUp.clear();
    clearedParts.clear();
    faults.clear();
}

// Created on the first call, which C++ makes thread-safe, so it does not depend on the order in
// which other globals are initialised.
StandInState& State()
{
    static StandInState state;
    return state;
}

bool Install(const std::string& databaseFolder)
{
    std::lock_guard<std::mutex> hold(installLock);
    {
        // The inner scope releases the state's lock before COM is called to register the class.
        StandInState& state = State();
        std::lock_guard<std::mutex> holdState(state.lock);
        state.databaseFolder = databaseFolder;
        state.storePath = ControlStorePath(databaseFolder);
        StoredControl stored = LoadControlStore(state.storePath);
        state.options = std::move(stored.options);
        state.userHandle = std::move(stored.userHandle);
        state.userPassword = std::move(stored.userPassword);
    }
    // By now the folder and the stored settings have been taken over, so a second Install switches
    // the database even though it returns false.
    if (cookie != 0)
        return false;
    return SUCCEEDED(CoRegisterClassObject(CLSID_CDDBControl, &factory, kCddbControlContext, REGCLS_MULTIPLEUSE,
                                           &cookie));
}

// Revoking stops new controls from being created through COM; existing ones go on working, since
// the state is left alone. A second call finds cookie at 0 and does nothing.
void Remove()
{
    std::lock_guard<std::mutex> hold(installLock);
    if (cookie != 0)
        CoRevokeClassObject(cookie);
    cookie = 0;
}

bool Installed()
{
    std::lock_guard<std::mutex> hold(installLock);
    return cookie != 0;
}

bool InstallFromEnvironment()
{
    const char* control = std::getenv("ORVELLA_CDDB_CONTROL");
    if (control != nullptr && std::string(control) == "absent")
        return false;
    std::string folder;
    // The first variable that is set decides, and for the first two an empty value counts as not
    // set. With only HOME=/home/user the folder is /home/user/.local/share/orvella/cddb. With none
    // of them the folder stays empty and Install still runs.
    if (const char* database = std::getenv("ORVELLA_CDDB_DATABASE"); database != nullptr && *database != '\0') {
        folder = database;
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        folder = std::string(data) + "/orvella/cddb";
    } else if (const char* home = std::getenv("HOME"); home != nullptr) {
        folder = std::string(home) + "/.local/share/orvella/cddb";
    }
    return Install(folder);
}

}  // namespace cddb_standin
