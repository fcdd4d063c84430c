// qarnmgr: the broker stand-in as a program of its own, run as the program's manager service (its
// argument "-service" changes nothing). It serves the card readers of its drive table (the layer's
// settings file) until it is stopped with SIGINT or SIGTERM.
#include "platform/broker/broker.h"
#include "platform/drives/drives.h"

#include <csignal>
#include <cstdio>

int main()
{
    GetLogicalDrives();   // reads the drive table, which attaches the readers behind the card drives
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);   // before the service thread starts

    std::string path = broker::SocketPath();
    auto service = broker::BrokerService::Start(path, broker::OpenAttachedCardReader);
    if (!service) {
        std::fprintf(stderr, "qarnmgr: cannot listen on %s\n", path.c_str());
        return 1;
    }
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
