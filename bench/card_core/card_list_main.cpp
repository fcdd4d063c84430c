// card-list IMAGE: prints the playlists of the FAT card image IMAGE (in a simulated card reader) with their
// tracks and texts in UTF-8, as the card plug-in reads them: "playlist\tN\tname\treading" (the card's list
// of all tracks is playlist 0), then "track\tN\tname\tartist\tname reading\tartist reading" per entry.
#include <cstdio>
#include <string>

#include "tests/support/core/card_session.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: card-list IMAGE\n");
        return 2;
    }
    test_support::CardSession session;
    std::string error;
    if (!session.Open(argv[1], 'G', &error, false)) {
        std::fprintf(stderr, "card-list: %s\n", error.c_str());
        return 1;
    }
    const CatalogControlInterface* catalog = session.Catalog();
    PD_DeviceInfo* device = session.DeviceInfo();
    if (catalog == nullptr || device == nullptr) {
        std::fprintf(stderr, "card-list: the card's catalogue cannot be reached\n");
        return 1;
    }
    for (const std::string& line : test_support::ListCard(*catalog, device))
        std::printf("%s\n", line.c_str());
    return 0;
}
