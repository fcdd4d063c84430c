// Our stand-in of the CDDB client control: an in-process component registered for the control's class id
// that answers the client's calls from a local disc database in the xmcd format. Its options, registered
// user and look-up cache live in one process-wide state; the options and the user are also kept in its own
// file beside the database folder (control_store.h), as the real control keeps them in its own storage, and
// read back when it is installed. The table of contents comes from the MCI "cdaudio" device. Tests read the
// state and inject failures into its operations.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/cd/cddb/cddb_interfaces.h"
#include "app/cd/cddb_standin/standin_options.h"

namespace cddb_standin {

// Error codes of the stand-in besides the control's own.
constexpr HRESULT kErrorNoUser = static_cast<HRESULT>(0x82FA0001u);
constexpr HRESULT kErrorDamagedRecord = static_cast<HRESULT>(0x82FA0002u);
constexpr HRESULT kErrorNoMatchYet = static_cast<HRESULT>(0x82FA0003u);

// A failure an operation gives once, the next time it is called.
struct StandInFault {
    HRESULT code;
    std::u16string description;  // with error information only when not empty
};

struct StandInState {
    std::mutex lock;
    std::string databaseFolder;
    std::string storePath;  // the file of the options and the user; empty: kept in memory only
    StandInOptions options;
    std::u16string userHandle;
    std::u16string userPassword;
    std::u16string clientId, clientKey, version, registration;
    std::set<uint32_t> lookedUp;     // the local cache of looked-up disc ids
    std::vector<LONG> clearedParts;  // every ClearLocalDatabase part, in order
    std::map<std::string, StandInFault> faults;  // by operation name ("LookUpToc", "RegisterUser", ...)
    int liveControls = 0;

    // Back to a fresh installation in memory (the database folder and its stored file stay).
    void Reset();
};

StandInState& State();

// Takes the database folder and reads the options and the user stored beside it; then registers the
// stand-in's class object for the control's class id; false when it is registered already.
bool Install(const std::string& databaseFolder);
void Remove();
bool Installed();

// The program's start-up: installs the stand-in unless ORVELLA_CDDB_CONTROL is "absent", with the database
// folder ORVELLA_CDDB_DATABASE (default: the user's data folder, "orvella/cddb").
bool InstallFromEnvironment();

}  // namespace cddb_standin
