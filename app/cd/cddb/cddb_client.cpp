// Creating the control, its options, the user registration and the error message box.
#include "app/cd/cddb/cddb_client.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cd/cddb/cddb_installation.h"
#include "app/cd/cddb/cddb_ui.h"
#include "app/cd/cddb/com_text.h"
#include "app/cd/cddb/mbcs_text.h"
#include "app/shell/module_path.h"
#include "app/shell/profile_settings.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"

using namespace cddb;

namespace {

constexpr int kCreationFailedText = 58909;
constexpr int kNetworkErrorText = 58903;
constexpr int kBusyErrorText = 58911;
constexpr int kVersionString = 107;
constexpr int kMaxHandleCharacters = 10;
constexpr int kPasswordCharacters = 5;

constexpr int kMinTimeoutMs = 10000;
constexpr int kMaxTimeoutMs = 360000;
constexpr int kFallbackTimeoutMs = 30000;
constexpr int kMinSizeMB = 10;
constexpr int kMaxSizeMB = 100;
constexpr int kFallbackSizeMB = 10;

constexpr char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// SetLanguageId runs once per process.
std::atomic<bool> languageSet{false};

int UseCddb()
{
    return settings::ReadInt(settings::kUseCddb, settings::defaults::kUseCddbInSettingsDialog);
}

int UseProxy()
{
    return settings::ReadInt(settings::kUseProxy, settings::defaults::kUseProxy);
}

// "server:port": the text before the first colon and the decimal number after it; without a colon the
// whole text is the server and the port 0.
void SplitServerAndPort(const std::string& text, std::string* server, int* port)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        *server = text;
        *port = 0;
        return;
    }
    *server = text.substr(0, colon);
    *port = std::atoi(text.c_str() + colon + 1);
}

// The environment's proxy ("http://user:secret@host:port/") as "host:port", the credentials left out.
std::string EnvironmentProxy()
{
    const char* value = std::getenv("http_proxy");
    if (value == nullptr || *value == '\0')
        value = std::getenv("HTTP_PROXY");
    if (value == nullptr)
        return {};
    std::string text(value);
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos)
        text.erase(0, scheme + 3);
    const size_t slash = text.find('/');
    if (slash != std::string::npos)
        text.erase(slash);
    const size_t at = text.rfind('@');
    if (at != std::string::npos)
        text.erase(0, at + 1);
    return text;
}

std::string SystemMessageFor(HRESULT code)
{
    switch (static_cast<uint32_t>(code)) {
    case static_cast<uint32_t>(E_FAIL): return "Unspecified error";
    case static_cast<uint32_t>(E_NOTIMPL): return "Not implemented";
    case static_cast<uint32_t>(E_OUTOFMEMORY): return "Not enough memory";
    case static_cast<uint32_t>(E_INVALIDARG): return "The parameter is incorrect.";
    default: break;
    }
    char text[48];
    std::snprintf(text, sizeof text, "Unknown error 0x%0X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

CCDDBClient::CCDDBClient() = default;

CCDDBClient::~CCDDBClient()
{
    if (lastDisc_ != nullptr)
        lastDisc_->Release();
    if (control_ != nullptr)
        control_->Release();
    if (comInitialized_)
        CoUninitialize();
}

void CCDDBClient::ResetLanguageOnceForTest()
{
    languageSet = false;
}

bool CCDDBClient::Initialize()
{
    return Create(false);
}

bool CCDDBClient::Create(bool startUpAttempt)
{
    if (!startUpAttempt) {
        const int use = UseCddb();
        if (use == kUseCddbOffNoControl || use == kUseCddbOnNoControl)
            return false;
    }
    if (control_ != nullptr)
        return true;
    // One CoInitialize per client, however often creation is tried, so that the destructor balances it.
    HRESULT hr = comInitialized_ ? S_OK : CoInitialize(nullptr);
    if (SUCCEEDED(hr)) {
        comInitialized_ = true;
        hr = CoCreateInstance(CLSID_CDDBControl, nullptr, kCddbControlContext, IID_ICDDBControl,
                              reinterpret_cast<void**>(&control_));
    }
    const int use = UseCddb();
    if (FAILED(hr) || control_ == nullptr) {
        GetCddbUi().ShowMessage(CddbMessage::ById(kCreationFailedText));
        if (use == kUseCddbOn)
            settings::WriteInt(settings::kUseCddb, kUseCddbOnNoControl);
        else if (use == kUseCddbOff)
            settings::WriteInt(settings::kUseCddb, kUseCddbOffNoControl);
        return false;
    }
    if (use == kUseCddbOnNoControl)
        settings::WriteInt(settings::kUseCddb, kUseCddbOn);
    else if (use == kUseCddbOffNoControl)
        settings::WriteInt(settings::kUseCddb, kUseCddbOff);

    const CddbInstallation installation = ReadCddbInstallation();
    const Bstr clientId(WideFromSystem(installation.clientId));
    const Bstr clientKey(WideFromSystem(installation.clientKey));
    const Bstr version(WideFromSystem(GetCddbUi().LoadText(kVersionString)));
    const Bstr registration(WideFromSystem(installation.registration));
    control_->SetClientRegistration(clientId.get(), clientKey.get(), version.get(), registration.get());
    return true;
}

bool CCDDBClient::ApplyOptions(int useProxy)
{
    if (control_ == nullptr)
        return false;
    Ref<ICDDBOptions> options;
    control_->GetOptions(options.Out());
    if (options) {
        const std::string programFolder = shell::ModuleFolder();
        Bstr folder;
        options->GetLocalFolder(folder.Out());
        const std::string current = folder.Narrow();
        if (current.empty() || lstrcmpiA(current.c_str(), programFolder.c_str()) != 0)
            options->SetLocalFolder(Bstr(WideFromSystem(programFolder)).get());
        options->SetLookupFlags(kCddbLookupOptions);
        options->SetProgressEvents(0);
        if (useProxy == kUseProxyYes) {
            options->SetProxyServer(Bstr(proxyServer_).get());
            options->SetProxyPort(proxyPort_);
            options->SetProxyUserName(Bstr(proxyUserName_).get());
            options->SetProxyPassword(Bstr(proxyPassword_).get());
            options->SetLocalSizeMB(localSizeMB_);
            options->SetTimeout(timeoutMs_);
        }
        if (FAILED(control_->SetOptions(options.get())))
            return false;
    }
    if (!languageSet.exchange(true))
        SetLanguageId(GetACP() == CP_SJIS);
    return true;
}

bool CCDDBClient::ChangeOptions(const std::function<void(ICDDBOptions&)>& change)
{
    if (control_ == nullptr)
        return false;
    Ref<ICDDBOptions> options;
    if (FAILED(control_->GetOptions(options.Out())) || !options)
        return false;
    change(*options.get());
    return SUCCEEDED(control_->SetOptions(options.get()));
}

void CCDDBClient::SetLanguageId(bool japanese)
{
    ChangeOptions([japanese](ICDDBOptions& options) { options.SetLanguageId(Bstr(japanese ? u"44" : u"1").get()); });
}

bool CCDDBClient::ReadOptions()
{
    if (control_ == nullptr)
        return false;
    Ref<ICDDBOptions> options;
    if (FAILED(control_->GetOptions(options.Out())) || !options)
        return false;
    Bstr server;
    LONG port = 0, size = 0, timeout = 0;
    options->GetProxyServer(server.Out());
    options->GetProxyPort(&port);
    options->GetLocalSizeMB(&size);
    options->GetTimeout(&timeout);
    proxyServer_ = server.Wide();
    proxyPort_ = port;
    localSizeMB_ = size;
    timeoutMs_ = timeout;
    return true;
}

void CCDDBClient::ReadSystemProxy(int* found, std::string* server, int* port)
{
    std::string value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kInternetSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char buffer[260];
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueExA(key, "ProxyServer", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            value.assign(buffer, strnlen(buffer, size));
        RegCloseKey(key);
    }
    // On this system the proxy is usually given to programs through the environment.
    if (value.empty())
        value = EnvironmentProxy();
    if (value.empty())
        return;
    SplitServerAndPort(value, server, port);
    *found = 1;
}

bool CCDDBClient::ResolveUndecidedProxy(bool readSizeAndTimeout)
{
    int found = 0;
    std::string server;
    int port = 0;
    ReadSystemProxy(&found, &server, &port);
    if (found == 0 || server.empty()) {
        settings::WriteInt(settings::kUseProxy, kUseProxyNo);
        return false;
    }
    proxyServer_ = WideFromSystem(server);
    proxyPort_ = port;
    if (readSizeAndTimeout) {
        Ref<ICDDBOptions> options;
        if (SUCCEEDED(control_->GetOptions(options.Out())) && options) {
            LONG size = 0, timeout = 0;
            options->GetLocalSizeMB(&size);
            options->GetTimeout(&timeout);
            localSizeMB_ = size;
            timeoutMs_ = timeout;
        }
    }
    settings::WriteInt(settings::kUseProxy, kUseProxyYes);
    return true;
}

bool CCDDBClient::GetProxySettings(int* useProxy, int* timeoutSeconds, std::string* server, int* port, int* sizeMB)
{
    if (!Initialize())
        return false;
    ReadOptions();
    if (timeoutMs_ < kMinTimeoutMs)
        timeoutMs_ = kMinTimeoutMs;
    else if (timeoutMs_ > kMaxTimeoutMs)
        timeoutMs_ = kFallbackTimeoutMs;
    if (localSizeMB_ < kMinSizeMB || localSizeMB_ > kMaxSizeMB)
        localSizeMB_ = localSizeMB_ < kMinSizeMB ? kMinSizeMB : kFallbackSizeMB;

    int timeout = timeoutMs_;
    int size = localSizeMB_;
    *useProxy = UseProxy();
    if (*useProxy == kUseProxyUndecided) {
        const bool taken = ResolveUndecidedProxy(false);
        if (taken)
            ApplyOptions(kUseProxyYes);
        *useProxy = taken ? kUseProxyYes : kUseProxyNo;
        timeout = kFallbackTimeoutMs;
        size = kFallbackSizeMB;
    }
    *server = Bstr(proxyServer_).Narrow();
    *port = proxyPort_;
    *timeoutSeconds = timeout / 1000;
    *sizeMB = size;
    if (server->empty()) {
        const std::string kept = settings::ReadText(settings::kProxy, "");
        if (MbcsLength(kept) > 5) {
            SplitServerAndPort(kept, server, port);
        } else {
            server->clear();
            *port = 0;
        }
    }
    return true;
}

bool CCDDBClient::SetProxySettings(int useProxy, int timeoutSeconds, const std::string& server, int port, int sizeMB)
{
    std::string proxyServer = server;
    int proxyPort = port;
    if (useProxy == kUseProxyNo && !proxyServer.empty()) {
        const std::string kept = proxyServer + ":" + std::to_string(proxyPort);
        settings::WriteText(settings::kProxy, kept.c_str());
        proxyServer.clear();
        proxyPort = 0;
    }
    timeoutMs_ = timeoutSeconds * 1000;
    localSizeMB_ = sizeMB;
    proxyServer_ = WideFromSystem(proxyServer);
    proxyPort_ = proxyPort;
    if (!Initialize())
        return false;
    // A store the control refuses is reported, not hidden behind a success.
    if (!ApplyOptions(kUseProxyYes))
        return false;
    settings::WriteInt(settings::kUseProxy, useProxy);
    return true;
}

bool CCDDBClient::RegisterUser()
{
    if (control_ == nullptr)
        return false;
    LONG registered = 0;
    if (FAILED(control_->GetRegisteredUser(0, &registered)))
        return false;
    if (registered != 0)
        return true;
    Ref<ICDDBUserInfo> info;
    if (FAILED(control_->GetUserInfo(info.Out())) || !info)
        return false;
    std::string handle = settings::ReadText(settings::kCddbUserHandle, "");
    if (handle.empty() || MbcsLength(handle) > kMaxHandleCharacters)
        handle = ReadCddbInstallation().defaultUserHandle;
    const std::string password = CutToCharacters(handle, kPasswordCharacters);
    info->SetUserHandle(Bstr(WideFromSystem(handle)).get());
    info->SetUserPassword(Bstr(WideFromSystem(password)).get());
    const HRESULT hr = control_->RegisterUser(info.get());
    if (FAILED(hr)) {
        ShowComError(hr);
        return false;
    }
    return true;
}

bool CCDDBClient::ClearLocalDatabase()
{
    if (!Initialize())
        return false;
    ApplyOptions(kUseProxyNo);
    if (!RegisterUser())
        return false;
    return SUCCEEDED(control_->ClearLocalDatabase(kCddbClearDiscs)) &&
           SUCCEEDED(control_->ClearLocalDatabase(kCddbClearLookups));
}

void CCDDBClient::InitializeOptions()
{
    if (!Create(true))
        return;
    bool taken = false;
    if (UseProxy() == kUseProxyUndecided)
        taken = ResolveUndecidedProxy(true);
    ApplyOptions(taken ? kUseProxyYes : kUseProxyNo);
    RegisterUser();
}

void CCDDBClient::ShowComError(HRESULT code)
{
    Ref<IErrorInfo> info;
    if (GetErrorInfo(0, info.Out()) != S_OK || !info)
        return;
    const uint32_t value = static_cast<uint32_t>(code);
    if (value >= static_cast<uint32_t>(kCddbErrorNetworkFirst) && value <= static_cast<uint32_t>(kCddbErrorNetworkLast)) {
        GetCddbUi().ShowMessage(CddbMessage::ById(kNetworkErrorText));
        return;
    }
    if (code == kCddbErrorBusy) {
        GetCddbUi().ShowMessage(CddbMessage::ById(kBusyErrorText));
        return;
    }
    Bstr description;
    info->GetDescription(description.Out());
    std::string text = description.Narrow();
    if (text.empty())
        text = SystemMessageFor(code);
    char head[40];
    std::snprintf(head, sizeof head, "COM Error (%x): ", value);
    GetCddbUi().ShowMessage(CddbMessage::Literal(head + text));
}
