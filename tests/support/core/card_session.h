// A memory card in a simulated reader, seen through the content library core as the program sees it: the
// event manager and library made through the core's factories, the card device layer opened by the event
// manager, the card announced on the GUI thread and prepared for SD-Audio. Shared by the card tests and
// the card harnesses. Under the manual clock the waits move the clock; under the real clock they block on
// the message queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card_device.h"
#include "content_library.h"
#include "event_manager.h"
#include "tests/support/core/recording_listener.h"

namespace scsi {
class SimCardReader;
}

namespace test_support {

// Records the thread each event arrived on, beside the event itself.
class ThreadRecordingListener : public RecordingListener {
public:
    HRESULT OnEvent(int32_t id, void* record) override;
    std::vector<DWORD> threads;
    // The code of every error event (15), in order.
    std::vector<int32_t> errorCodes;
};

class CardSession {
public:
    CardSession() = default;
    CardSession(const CardSession&) = delete;
    CardSession& operator=(const CardSession&) = delete;
    ~CardSession() { Close(); }

    // Maps the FAT image (a host path) on `letter`, makes the core's objects and waits for the card; with
    // `prepare` a card without SD-Audio files gets them. False with `error` set on any failure.
    bool Open(const std::string& image, char letter, std::string* error, bool prepare = true);
    bool Open(std::shared_ptr<scsi::SimCardReader> cardReader, char letter, std::string* error, bool prepare = true);
    void Close();

    // Pumps the calling thread's messages until `done` answers true; false when `rounds` passed first.
    bool PumpUntil(const std::function<bool()>& done, int rounds = 20000);
    // Waits for the end (26) or an error (15) heard after `from` events; true for the end.
    bool WaitForJobEnd(size_t from, int32_t* errorCode = nullptr);

    // The card's device record and tables, through the stream processor's forwarding.
    PD_DeviceInfo* DeviceInfo() const;
    const CatalogControlInterface* Catalog() const;
    const TrackExtrasControlInterface* TrackExtras() const;

    IEventManager* events = nullptr;
    IContentLibrary* library = nullptr;
    int32_t device = 0;
    DWORD guiThread = 0;
    ThreadRecordingListener listener;
    std::shared_ptr<scsi::SimCardReader> reader;

private:
    int32_t cookie_ = 0;
    char letter_ = 0;
};

// One line per playlist and track of the card, with their texts in UTF-8: "playlist\tN\tname" and
// "track\tN\tname\tartist"; the card's list of all tracks comes first as playlist 0.
std::vector<std::string> ListCard(const CatalogControlInterface& catalog, PD_DeviceInfo* device);

}  // namespace test_support
