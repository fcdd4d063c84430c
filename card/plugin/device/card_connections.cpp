/*
 * Keeps a process-wide list of card records, each owning the connections opened to one drive,
 * behind a counted start and stop. StartConnections must come before OpenConnection, and the last
 * StopConnections frees every record and connection, so pointers handed out earlier are dead after
 * it. OpenConnection holds the library handle just long enough to identify the card; later work
 * brackets itself with OpenLibraryHandle and CloseLibraryHandle. CloseConnection removes one
 * connection, and the record goes with its last connection.
 */
#include "card/plugin/device/card_connections.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace cardplug {

struct CardRecord {
    uint8_t key[8] = {};
    uint16_t drive = 0;
    std::vector<std::unique_ptr<CardConnection>> connections;
};

namespace {

constexpr uint16_t kMaxStarts = 0xFFFF;
constexpr int kCardTestAttempts = 3;

struct Registry {
    uint16_t starts = 0;
    std::vector<std::unique_ptr<CardRecord>> cards;
};

// A null pointer means not started, which differs from started with no cards. CardOfDrive
// dereferences it unchecked, so its caller tests ConnectionsStarted first.
std::unique_ptr<Registry>& TheRegistry()
{
    static std::unique_ptr<Registry> registry;
    return registry;
}

CardRecord* CardOfDrive(unsigned drive)
{
    for (const auto& card : TheRegistry()->cards) {
        if (card->drive == drive)
            return card.get();
    }
    return nullptr;
}

// Gives back what a connection still holds: a card lock left in force, then its library handle.
void ReleaseHeld(CardConnection& conn)
{
    if (conn.handle == nullptr)
        return;
    // The unlock needs the open handle, so it comes before DDFini. One unlock is enough at any
    // nesting depth, because LockCard locks the drive only at the outermost level.
    if (conn.locks > 0)
        DDUnlockDrive(conn.handle);
    conn.locks = 0;
    DDFini(conn.handle);
    conn.handle = nullptr;
}

} // namespace

uint32_t StartConnections(bool withLibrary)
{
    std::unique_ptr<Registry>& registry = TheRegistry();
    if (registry) {
        if (registry->starts == kMaxStarts)
            return kConnNotFound;
        ++registry->starts;
        return kConnAlreadyStarted;
    }
    if (withLibrary) {
        const DWORD rc = DDSysInit();
        if (rc != DD_OK && rc != DD_E_ALREADY_OPEN)
            return rc;
    }
    registry.reset(new (std::nothrow) Registry);
    if (!registry) {
        if (withLibrary)
            DDSysFini();
        return kConnOutOfMemory;
    }
    registry->starts = 1;
    return 0;
}

uint32_t StopConnections(bool withLibrary)
{
    std::unique_ptr<Registry>& registry = TheRegistry();
    if (!registry)
        return kConnNotStarted;
    // After three starts, the first two stops only lower the count; the third tears everything
    // down.
    if (--registry->starts > 0)
        return 0;
    // CardConnection has no destructor that closes its handle, so the handles go back before the
    // records are freed and before the library itself stops.
    for (const auto& card : registry->cards) {
        for (const auto& conn : card->connections)
            ReleaseHeld(*conn);
    }
    registry.reset();
    return withLibrary ? DDSysFini() : 0;
}

bool ConnectionsStarted() { return TheRegistry() != nullptr; }

uint32_t OpenConnection(unsigned drive, const uint8_t key[8], CardConnection** out)
{
    if (out == nullptr || key == nullptr)
        return kConnNullArgument;
    *out = nullptr;
    if (!ConnectionsStarted())
        return kConnNotStarted;
    DD_Handle* handle = nullptr;
    if (const DWORD rc = DDInit(&handle, WORD(drive)); rc != DD_OK)
        return rc;
    DWORD sectors = 0, erase = 0;
    WORD cylinders = 0, heads = 0, bytesPerSector = 0, perTrack = 0, cSize = 0;
    BYTE blockLength = 0, cSizeMult = 0, reserved8[8], reserved40[40];
    if (const DWORD rc = DDIdentify(&sectors, &erase, &cylinders, &heads, &bytesPerSector, &perTrack, &blockLength,
                                    &cSize, &cSizeMult, reserved8, reserved40, handle);
        rc != DD_OK) {
        DDFini(handle);
        return rc;
    }
    std::unique_ptr<CardConnection> conn(new (std::nothrow) CardConnection);
    if (!conn) {
        DDFini(handle);
        return kConnOutOfMemory;
    }
    conn->drive = uint16_t(drive);
    conn->bytesPerSector = bytesPerSector;
    // Each later operation opens and closes the library handle itself.
    DDFini(handle);
    CardRecord* card = CardOfDrive(drive);
    // The first connection to a drive fixes its key; an open with another key is refused until
    // every connection to that drive is closed.
    if (card != nullptr && std::memcmp(card->key, key, 8) != 0)
        return kConnNotStarted;
    try {
        std::unique_ptr<CardRecord> made;
        if (card == nullptr) {
            made = std::make_unique<CardRecord>();
            std::memcpy(made->key, key, 8);
            made->drive = uint16_t(drive);
            card = made.get();
        }
        // Room is reserved before a new record enters the registry, so the last push_back cannot
        // throw. Otherwise a failed allocation could leave a record without connections in the
        // registry.
        card->connections.reserve(card->connections.size() + 1);
        if (made)
            TheRegistry()->cards.push_back(std::move(made));
        conn->card = card;
        *out = conn.get();
        card->connections.push_back(std::move(conn));
    } catch (const std::bad_alloc&) {
        *out = nullptr;
        return kConnOutOfMemory;
    }
    return 0;
}

uint32_t CloseConnection(CardConnection** connRef)
{
    if (connRef == nullptr || *connRef == nullptr || !ConnectionsStarted())
        return kConnNullArgument;
    CardConnection* conn = *connRef;
    auto& cards = TheRegistry()->cards;
    const auto card = std::find_if(cards.begin(), cards.end(),
                                   [&](const std::unique_ptr<CardRecord>& c) { return c->drive == conn->drive; });
    if (card == cards.end())
        return kConnNotFound;
    auto& list = (*card)->connections;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const std::unique_ptr<CardConnection>& c) { return c.get() == conn; });
    if (found == list.end())
        return kConnNotFound;
    ReleaseHeld(*conn);
    list.erase(found);
    if (list.empty())
        cards.erase(card);
    *connRef = nullptr;
    return 0;
}

uint32_t OpenLibraryHandle(CardConnection* conn)
{
    if (conn == nullptr)
        return kConnNullArgument;
    DD_Handle* handle = nullptr;
    if (const DWORD rc = DDInit(&handle, conn->drive); rc != DD_OK)
        return rc;
    // The new handle replaces conn->handle without closing an earlier one, so call this only while
    // that is null. A failed DDInit leaves the field unchanged.
    conn->handle = handle;
    return 0;
}

void CloseLibraryHandle(CardConnection* conn)
{
    if (conn == nullptr || conn->handle == nullptr)
        return;
    // The lock count is not looked at here: a locked card is unlocked first, as UnlockCard does.
    DDFini(conn->handle);
    conn->handle = nullptr;
}

int TestCard(unsigned drive)
{
    // Only a failed call is repeated, without a pause; the first successful answer decides.
    for (int attempt = 0; attempt < kCardTestAttempts; ++attempt) {
        WORD state = 0;
        if (DDChkSDCard(WORD(drive), &state) != DD_OK)
            continue;
        if ((state & DD_CARD_PRESENT) == 0)
            return kTestNoCard;
        return (state & DD_CARD_WRITE_PROTECTED) != 0 ? kTestWriteProtected : kTestCard;
    }
    return kTestNoCard;
}

} // namespace cardplug
