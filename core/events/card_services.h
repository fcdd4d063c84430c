// The audio stream processor's forwarding exports to the card device plug-in, as the event manager
// uses them. The core reaches cards only through these. They are bound at run time from the stream
// processor's module by ordinal; a missing module or entry leaves the entry null, which every caller
// treats as the plug-in being absent.
#pragma once

#include "card_device.h"
#include "platform/ole/ole.h"
#include "platform/types.h"

namespace zov {

struct CardServices {
    HRESULT (*GetDeviceList)(int count, int* devices);             // ordinal 70
    HRESULT (*GetDeviceCount)(int* count);                         // ordinal 71
    int (*OpenDeviceLayer)(bool withoutInit);                      // ordinal 72: 1 open, 0 failed
    int (*CloseDeviceLayer)(bool withoutFini);                     // ordinal 73
    HRESULT (*IsDeviceLayerOpen)(int* open);                       // ordinal 74
    int (*GetDeviceControlInterface)(int device, void** table);    // ordinal 80: 1 handed out
    int (*GetTransferControlInterface)(int device, void** table);  // ordinal 81
    int (*GetCatalogControlInterface)(int device, void** table);   // ordinal 82
    int (*GetTrackExtrasControlInterface)(int device, void** table);  // ordinal 83
};

// The services in use: the ones set by UseCardServices, else those bound from the stream processor.
const CardServices& CurrentCardServices();

// The control tables a content library object asks for by device number.
enum class CardControl { kDevice, kTransfer, kCatalog, kTrackExtras };

// S_OK with the table when the forwarding export answered 1 and handed one out. Otherwise the export's
// own answer (-6 without the plug-in), or E_FAIL when the export is missing, answered 0 or handed out
// no table: an answer of 0 must never read as success without a table to use.
HRESULT RequestCardControl(CardControl which, uint32_t device, const void** table);

template <class Table>
HRESULT RequestCardControl(CardControl which, uint32_t device, const Table** table)
{
    const void* untyped = nullptr;
    const HRESULT result = RequestCardControl(which, device, &untyped);
    *table = static_cast<const Table*>(untyped);
    return result;
}

}  // namespace zov

// Replaces the stream processor's exports (null: back to them), so that a host without the stream
// processor, and tests, can give the core a card device plug-in of their own.
__attribute__((visibility("default"))) void ZovCore_UseCardServices(const zov::CardServices* services);
