// The network library Xerces-C is linked against, as a stand-in that refuses every transfer.
//
// Descriptions never load anything from outside their own bytes, yet the distribution's Xerces-C
// links a URL accessor over libcurl, which brings a TLS, Kerberos and LDAP stack (thirty-odd
// libraries) into every process that reads a description and initialises it at start-up. Modules
// that parse descriptions load this library ahead of Xerces-C under the soname Xerces-C asks for, so
// the dynamic loader binds Xerces-C to it and never maps the real stack. Every transfer fails: an entity
// or DTD that some code did ask Xerces-C to fetch is reported as unreachable.
//
// Only the functions the installed Xerces-C imports are defined; the build checks that list (see
// offline_net.cmake) and links the real library instead when it differs.
#include <cstdarg>
#include <cstring>

namespace {

// libcurl's results: CURLE_OK, CURLE_FAILED_INIT, CURLE_COULDNT_CONNECT, CURLM_OK, CURLM_BAD_HANDLE.
constexpr int kOk = 0;
constexpr int kFailedInit = 2;
constexpr int kCouldNotConnect = 7;
constexpr int kBadHandle = 1;

// libcurl's CURLMsg: a transfer that is done (CURLMSG_DONE) with its result.
struct TransferMessage {
    int kind;
    void* transfer;
    union {
        void* pointer;
        int result;
    } data;
};
constexpr int kTransferDone = 1;

// Each round of transfers reports one transfer that could not connect, so that the caller fails the
// fetch instead of reading an empty document; then nothing more.
thread_local bool g_failurePending = false;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int curl_global_init(long) { return kOk; }
__attribute__((visibility("default"))) void curl_global_cleanup() {}

__attribute__((visibility("default"))) void* curl_easy_init() { return nullptr; }
__attribute__((visibility("default"))) void curl_easy_cleanup(void*) {}
__attribute__((visibility("default"))) int curl_easy_setopt(void*, int, ...) { return kFailedInit; }

// Every value libcurl reports (a long, a double, an offset, a string or list pointer) is eight bytes
// here; the caller's variable is cleared so that it never reads what it left there.
__attribute__((visibility("default"))) int curl_easy_getinfo(void*, int info, ...)
{
    va_list args;
    va_start(args, info);
    void* value = va_arg(args, void*);
    va_end(args);
    if (value != nullptr)
        std::memset(value, 0, 8);
    return kFailedInit;
}

__attribute__((visibility("default"))) void* curl_multi_init() { return nullptr; }
__attribute__((visibility("default"))) int curl_multi_cleanup(void*) { return kOk; }
__attribute__((visibility("default"))) int curl_multi_add_handle(void*, void*) { return kBadHandle; }
__attribute__((visibility("default"))) int curl_multi_remove_handle(void*, void*) { return kBadHandle; }
__attribute__((visibility("default"))) int curl_multi_perform(void*, int* running)
{
    if (running != nullptr)
        *running = 0;
    g_failurePending = true;
    return kOk;
}
__attribute__((visibility("default"))) int curl_multi_fdset(void*, void*, void*, void*, int* maxFd)
{
    if (maxFd != nullptr)
        *maxFd = -1;
    return kBadHandle;
}
__attribute__((visibility("default"))) int curl_multi_timeout(void*, long* milliseconds)
{
    if (milliseconds != nullptr)
        *milliseconds = -1;
    return kBadHandle;
}
__attribute__((visibility("default"))) void* curl_multi_info_read(void*, int* queued)
{
    static TransferMessage failed = [] {
        TransferMessage message{};
        message.kind = kTransferDone;
        message.data.result = kCouldNotConnect;
        return message;
    }();
    if (queued != nullptr)
        *queued = 0;
    if (!g_failurePending)
        return nullptr;
    g_failurePending = false;
    return &failed;
}

__attribute__((visibility("default"))) void* curl_slist_append(void*, const char*) { return nullptr; }
__attribute__((visibility("default"))) void curl_slist_free_all(void*) {}

}  // extern "C"
