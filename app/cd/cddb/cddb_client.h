// The CDDB client: one instance of the CDDB client control, created and identified to the service on first
// use, its options and user registration, and the look-up of a disc's texts. Every user creates a client
// for one action and drops it (see CCDDBClientRef); the control lives exactly as long as its client.
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "app/cd/cddb/cddb_interfaces.h"
#include "app/cd/cddb/cddb_track_text.h"

// Values of the "Settings" section that steer the client.
namespace cddb {
constexpr const char* kSettingsSection = "Settings";
constexpr int kUseCddbOff = 0;
constexpr int kUseCddbOn = 1;
constexpr int kUseCddbOffNoControl = 8;
constexpr int kUseCddbOnNoControl = 9;
constexpr int kUseProxyNo = 0;
constexpr int kUseProxyYes = 1;
constexpr int kUseProxyUndecided = 9;
}  // namespace cddb

class CCDDBClient {
public:
    CCDDBClient();
    virtual ~CCDDBClient();
    CCDDBClient(const CCDDBClient&) = delete;
    CCDDBClient& operator=(const CCDDBClient&) = delete;

    // Control, options and registration.
    bool Initialize();
    bool ApplyOptions(int useProxy);
    bool ReadOptions();
    void ReadSystemProxy(int* found, std::string* server, int* port);
    bool GetProxySettings(int* useProxy, int* timeoutSeconds, std::string* server, int* port, int* sizeMB);
    bool SetProxySettings(int useProxy, int timeoutSeconds, const std::string& server, int port, int sizeMB);
    bool RegisterUser();
    bool ClearLocalDatabase();
    void InitializeOptions();
    void SetLanguageId(bool japanese);
    // The message box for a failed control call (its code, and the thread's error information if any).
    void ShowComError(HRESULT code);

    // Disc look-up and disc texts.
    bool LookUpDisc(const std::string& drive, CDDBDiscTexts& list);
    bool GetDiscToc(const std::string& drive, std::string* toc);
    void GetDiscIds(std::string* toc, std::string* id1, std::string* id2, std::string* note) const;
    bool ReadDiscToc(const std::string& drive, std::u16string* toc);
    bool LookUp(const std::u16string& toc, CDDBDiscTexts& list);
    void SetLookupMode(bool firstPass);
    void CopyDiscInfo(ICDDBDisc* disc, CDDBDiscTexts& list);
    static void SanitizeTexts(bool singleByteForms, CDDBTrackText& record);
    static void SanitizeFileName(std::string& text);

    // The SetLanguageId step of ApplyOptions runs once per process; tests start it over.
    static void ResetLanguageOnceForTest();

private:
    bool Create(bool skipDisabledCheck);
    // GetOptions, the change, SetOptions; false when the control refuses either.
    bool ChangeOptions(const std::function<void(ICDDBOptions&)>& change);
    // Resolves UseProxy 9 from the system's proxy; true when the system's proxy was taken.
    bool ResolveUndecidedProxy(bool readSizeAndTimeout);

    std::u16string discToc_;
    std::u16string discId1_;
    std::u16string discId2_;
    std::u16string discNote_;
    ICDDBControl* control_ = nullptr;
    std::u16string proxyServer_;
    int proxyPort_ = 0;
    std::u16string proxyUserName_;
    std::u16string proxyPassword_;
    int localSizeMB_ = 0;
    int timeoutMs_ = 0;
    ICDDBDisc* lastDisc_ = nullptr;
    bool comInitialized_ = false;
};
