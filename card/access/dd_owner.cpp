#include "card/access/dd_owner.h"

#include "card/access/quayside.h"
#include "platform/win32.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace quayside {

namespace {

DWORD g_owner = 0;   // process id of the owner, 0 while unclaimed
int g_lockFd = -1;

// The lock file: ORVELLA_CARD_LOCK when set, else in the user's runtime folder.
std::string LockPath()
{
    if (const char* path = std::getenv("ORVELLA_CARD_LOCK"); path && *path)
        return path;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::string(runtime) + "/orvella-card-access.lock";
    return "/tmp/orvella-card-access-" + std::to_string(::getuid()) + ".lock";
}

// A record lock belongs to the process: it is not inherited by children and ends with the process.
bool LockAcrossProcesses()
{
    int fd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        ::close(fd);
        return false;
    }
    g_lockFd = fd;
    return true;
}

void UnlockAcrossProcesses()
{
    if (g_lockFd >= 0) {
        ::close(g_lockFd);
        g_lockFd = -1;
    }
}

}  // namespace

DWORD ClaimOwnership()
{
    DWORD self = GetCurrentProcessId();
    if (g_owner != 0)
        return g_owner == self ? DD_E_ALREADY_OPEN : DD_E_GENERAL;
    if (!LockAcrossProcesses())
        return DD_E_GENERAL;
    g_owner = self;
    return DD_OK;
}

void ReleaseOwnership()
{
    g_owner = 0;
    UnlockAcrossProcesses();
}

bool CallerIsOwner()
{
    return g_owner != 0 && g_owner == GetCurrentProcessId();
}

}  // namespace quayside
