// Local sockets between processes of the same user: the runtime folder they live in, the peer check,
// and whole-record reads and writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::ipc {

// Makes the folder when missing; true only when it is a real folder of this user that no one else may
// enter (a folder under /tmp could otherwise be someone else's trap).
bool PrepareRuntimeFolder(const std::string& folder);

// True when the process at the other end of a connected local socket runs as this process's user.
bool PeerIsSameUser(int fd);

// Connects to a listening socket; -1 on failure (errno set).
int ConnectLocal(const std::string& path);
// Binds and listens; -1 on failure. The socket file is readable and writable by the user only.
int ListenLocal(const std::string& path);

bool WriteFull(int fd, const void* data, size_t size);
// False when the peer closes early or the receive time-out set on the socket passes.
bool ReadFull(int fd, void* data, size_t size);
// Limits how long a read may block, so that a peer that stops talking cannot hold us forever.
void SetReceiveTimeout(int fd, unsigned seconds);

}  // namespace platform::ipc
