// The plug-in's layer over the card access library: a counted start and stop of the library, and the
// registry of card connections, one per registered card, each remembering its drive and the library
// handle that is open only around an operation. Also the card test every device check shares.
// Everything here runs under the device-table mutex; the registry has no lock of its own.
#pragma once

#include <cstdint>

#include "card/access/quayside.h"

namespace cardplug {

constexpr uint32_t kConnAlreadyStarted = 0x8000; // the start count was raised
constexpr uint32_t kConnNullArgument = 0x8101;
constexpr uint32_t kConnNotStarted = 0x8110; // also: the drive holds a different card
constexpr uint32_t kConnNotFound = 0x8120;   // also: the start count is at its limit
constexpr uint32_t kConnOutOfMemory = 0x8301;

struct CardRecord;

struct CardConnection {
    uint16_t drive = 0;          // 1 = A:
    DD_Handle* handle = nullptr; // open only between OpenLibraryHandle and CloseLibraryHandle
    uint32_t caller = 0;
    uint16_t bytesPerSector = 0;
    unsigned locks = 0;          // nested card locks in force
    CardRecord* card = nullptr;
};

// `withLibrary` starts (stops) the card access library too; otherwise the host owns it. A start on a
// started registry raises the count and answers kConnAlreadyStarted; the library's "already claimed
// by this process" counts as success.
uint32_t StartConnections(bool withLibrary);
uint32_t StopConnections(bool withLibrary);
bool ConnectionsStarted();

// Opens a connection to the card of `drive` whose key is `key` (8 bytes): the library's codes of a
// failed open or identify, kConnNotStarted when the drive holds a card of another key. The library
// handle is closed again before this returns.
uint32_t OpenConnection(unsigned drive, const uint8_t key[8], CardConnection** out);
// Frees the connection (giving back a card lock and library handle it still holds) and clears *conn.
uint32_t CloseConnection(CardConnection** conn);

// The library handle of a connection around one operation.
uint32_t OpenLibraryHandle(CardConnection* conn);
void CloseLibraryHandle(CardConnection* conn);

// The card in `drive`: 0 no card (or the library answered an error three times), 1 a card, 2 a
// write-protected card.
enum CardTestResult : int { kTestNoCard = 0, kTestCard = 1, kTestWriteProtected = 2 };
int TestCard(unsigned drive);

} // namespace cardplug
