// Stand-in for the device-handle broker service of the NT family. The service is outside the system;
// the card access library only speaks its pipe protocol ("\\.\pipe\quenmarl"): three exchanges, each
// a 4-byte word of the service answered by a 4-byte little-endian word of the client (mode 0 probe /
// 1 open, the drive letter, the client's process id), then a final word: a device handle valid in the
// client's process, or 0 / 0xFFFFFFFF for a refusal.
//
// Here the pipe is a local socket. The service passes the reader's file descriptor with its final
// word; the layer's end of the pipe turns that descriptor into a device handle of the client's
// process and hands the handle's value to the reader of the pipe in place of the word. Both ends
// check the other's user; the service hands out card-reader devices only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace broker {

// The socket: $ORVELLA_BROKER_SOCKET, else in the user's runtime folder.
std::string SocketPath();

// A file descriptor of drive `letter`'s card reader, or -1 to refuse.
using DeviceOpener = std::function<int(char letter)>;

// The reader attached to the drive (platform/scsi/scsi_devices.h) when it answers with the card
// reader's signature; -1 otherwise.
int OpenAttachedCardReader(char letter);

class BrokerService {
public:
    // Listens on `socketPath` (replacing a stale socket) and serves clients on a thread of its own.
    // Null when the socket cannot be set up.
    static std::unique_ptr<BrokerService> Start(const std::string& socketPath, DeviceOpener opener);
    ~BrokerService();   // stops serving and removes the socket

    // Clients served and refused so far.
    unsigned Served() const;
    unsigned Refused() const;

    struct State;

private:
    explicit BrokerService(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace broker
