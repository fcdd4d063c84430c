// The interfaces of the CDDB client control, the in-process component that looks discs up in the CDDB
// music-recognition service. The program only calls them; any component registered for the control's
// class id that answers them serves. Each interface declares the operations the client uses, in the
// order of the control's interface (the dispatch slots between them are not used here). Texts are BSTRs;
// every call answers an HRESULT.
#pragma once

#include "platform/ole/com.h"

// {F4BAFF02-F907-11D2-8F8F-00C04F4C3B9F}
extern const CLSID CLSID_CDDBControl;
extern const IID IID_ICDDBControl;
extern const IID IID_ICDDBOptions;
extern const IID IID_ICDDBUserInfo;
extern const IID IID_ICDDBDiscs;
extern const IID IID_ICDDBDisc;
extern const IID IID_ICDDBTrack;

// The class context the control is created with: in-process server, in-process handler, local server.
constexpr DWORD kCddbControlContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Match codes of LookUpToc.
constexpr LONG kCddbNoMatch = 1;
constexpr LONG kCddbSeveralMatches = 2;
constexpr LONG kCddbOneMatch = 3;

// Lookup flags the client sets: the look-up options, then the first and the second pass.
constexpr LONG kCddbLookupOptions = 0x7000;
constexpr LONG kCddbFirstPass = 0x1;
constexpr LONG kCddbSecondPass = 0x10000;

// Parts of the local database that ClearLocalDatabase empties.
constexpr LONG kCddbClearDiscs = 16;
constexpr LONG kCddbClearLookups = 32;

// Error codes of the control.
constexpr HRESULT kCddbErrorNetworkFirst = static_cast<HRESULT>(0x82FA0008u);
constexpr HRESULT kCddbErrorNetworkLast = static_cast<HRESULT>(0x82FA000Au);
constexpr HRESULT kCddbErrorNotFoundSilent = static_cast<HRESULT>(0x82FA0022u);
constexpr HRESULT kCddbErrorBusy = static_cast<HRESULT>(0x82FA0024u);

class ICDDBUserInfo : public IUnknown {
public:
    virtual HRESULT SetUserHandle(BSTR handle) = 0;
    virtual HRESULT SetUserPassword(BSTR password) = 0;

protected:
    ~ICDDBUserInfo() = default;
};

class ICDDBOptions : public IUnknown {
public:
    virtual HRESULT SetLanguageId(BSTR languageId) = 0;
    virtual HRESULT GetLocalFolder(BSTR* folder) = 0;
    virtual HRESULT SetLocalFolder(BSTR folder) = 0;
    virtual HRESULT GetLocalSizeMB(LONG* megabytes) = 0;
    virtual HRESULT SetLocalSizeMB(LONG megabytes) = 0;
    virtual HRESULT GetProxyServer(BSTR* server) = 0;
    virtual HRESULT SetProxyServer(BSTR server) = 0;
    virtual HRESULT GetProxyPort(LONG* port) = 0;
    virtual HRESULT SetProxyPort(LONG port) = 0;
    virtual HRESULT GetTimeout(LONG* milliseconds) = 0;
    virtual HRESULT SetTimeout(LONG milliseconds) = 0;
    virtual HRESULT SetProxyUserName(BSTR name) = 0;
    virtual HRESULT SetProxyPassword(BSTR password) = 0;
    virtual HRESULT GetLookupFlags(LONG* flags) = 0;
    virtual HRESULT SetLookupFlags(LONG flags) = 0;
    virtual HRESULT SetProgressEvents(LONG on) = 0;

protected:
    ~ICDDBOptions() = default;
};

class ICDDBTrack : public IUnknown {
public:
    virtual HRESULT GetTitle(BSTR* title) = 0;
    virtual HRESULT GetArtist(BSTR* artist) = 0;

protected:
    ~ICDDBTrack() = default;
};

class ICDDBDisc : public IUnknown {
public:
    virtual HRESULT GetToc(BSTR* toc) = 0;
    virtual HRESULT GetTitle(BSTR* title) = 0;
    virtual HRESULT GetArtist(BSTR* artist) = 0;
    virtual HRESULT GetTrackCount(LONG* count) = 0;
    virtual HRESULT GetIdentifier1(BSTR* id) = 0;
    virtual HRESULT GetIdentifier2(BSTR* id) = 0;  // both non-empty: GetFullDisc can complete the disc
    virtual HRESULT GetNote(BSTR* note) = 0;
    virtual HRESULT GetLanguageId(BSTR* languageId) = 0;  // "44": Japanese
    virtual HRESULT GetTrack(LONG number, ICDDBTrack** track) = 0;  // 1-based

protected:
    ~ICDDBDisc() = default;
};

class ICDDBDiscs : public IUnknown {
public:
    virtual HRESULT GetCount(LONG* count) = 0;
    virtual HRESULT GetItem(LONG position, ICDDBDisc** disc) = 0;  // 1-based

protected:
    ~ICDDBDiscs() = default;
};

class ICDDBControl : public IUnknown {
public:
    virtual HRESULT GetRegisteredUser(LONG flags, LONG* registered) = 0;
    virtual HRESULT SetClientRegistration(BSTR clientId, BSTR clientKey, BSTR version, BSTR registration) = 0;
    virtual HRESULT GetUserInfo(ICDDBUserInfo** info) = 0;
    virtual HRESULT RegisterUser(ICDDBUserInfo* info) = 0;
    virtual HRESULT GetOptions(ICDDBOptions** options) = 0;
    virtual HRESULT SetOptions(ICDDBOptions* options) = 0;
    virtual HRESULT TocFromMciDevice(LONG deviceId, BSTR* toc) = 0;
    virtual HRESULT LookUpToc(BSTR toc, LONG flags, LONG* matchCode) = 0;
    // An ICDDBDisc for one match, an ICDDBDiscs for several.
    virtual HRESULT GetMatchedDisc(IUnknown** match) = 0;
    virtual HRESULT GetFullDisc(ICDDBDisc* disc, LONG flags, ICDDBDisc** full) = 0;
    virtual HRESULT ClearLocalDatabase(LONG part) = 0;

protected:
    ~ICDDBControl() = default;
};
