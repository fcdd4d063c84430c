// A second process for the ownership tests: claims the library and prints the results of DDSysInit
// and DDSysDrive; with "hold" it keeps its claim until its standard input closes or it is killed.
#include "card/access/quayside.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    DWORD init = DDSysInit();
    WORD drive = 0;
    DWORD scan = DDSysDrive(0, &drive);
    std::printf("%lx %lx\n", static_cast<unsigned long>(init), static_cast<unsigned long>(scan));
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "hold") == 0) {
        char byte;
        while (::read(0, &byte, 1) > 0) {
        }
    }
    return 0;
}
