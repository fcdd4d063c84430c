/*
 * Opens Unix stream sockets between processes of one user and moves whole records over them. A
 * listener needs PrepareRuntimeFolder to succeed before ListenLocal, because the folder's
 * permissions cover the socket until its own are set. PeerIsSameUser checks the other end of a
 * connection, and WriteFull and ReadFull then carry exact byte counts. Failures come back as -1 or
 * false, and the caller closes the descriptors it is given.
 */
#include "platform/ipc/peer_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/registry/hive_store.h"

namespace platform::ipc {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // An equal length is refused too, as the terminating zero needs a place: a 108-byte sun_path
    // takes 107 characters.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A stream socket and the address of path; -1 when the path does not fit an address.
int NewSocket(const std::string& path, sockaddr_un& address)
{
    if (!FillAddress(path, address))
        return -1;
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}  // namespace

bool PrepareRuntimeFolder(const std::string& folder)
{
    if (!registry::MakeFolders(folder))
        return false;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in place of the folder fails S_ISDIR. Mode
    // 0700 passes, while 0750 fails on the group bits.
    if (lstat(folder.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}

int ConnectLocal(const std::string& path)
{
    sockaddr_un address;
    int fd = NewSocket(path, address);
    if (fd < 0)
        return -1;
    while (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        // close may change errno, so the reason connect failed is kept for the caller.
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int ListenLocal(const std::string& path)
{
    sockaddr_un address;
    int fd = NewSocket(path, address);
    if (fd < 0)
        return -1;
    unlink(path.c_str());  // a leftover of a process of ours that ended without cleaning up
    // The folder admits no one else, so the moment before chmod exposes nothing.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool WriteFull(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // send may take only part of the data, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // process.
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadFull(int fd, void* data, size_t size)
{
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed before all bytes came; the buffer may then be partly filled.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The limit applies to each recv, and one that runs out makes ReadFull return false. Zero seconds
// means no limit.
void SetReceiveTimeout(int fd, unsigned seconds)
{
    timeval limit{static_cast<time_t>(seconds), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

}  // namespace platform::ipc
