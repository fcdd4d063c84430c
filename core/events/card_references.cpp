/*
 * Keeps one process-wide table, guarded by a mutex, that maps the address of each registered text
 * field to the kind of item it names, and rewrites those texts in place when an item leaves the
 * card. The table stores bare addresses and writes through them, so a field must be forgotten
 * before its memory goes. A deletion walks the whole table in one pass under the lock.
 */
#include "core/events/card_references.h"

#include <mutex>
#include <unordered_map>

#include "core/util/references.h"

namespace zov {
namespace {

struct HeldCardReferences {
    std::mutex lock;
    std::unordered_map<CompactText*, CardItem> fields;
};

// Never destroyed: holders may still go after the module's statics at the end of the process.
HeldCardReferences& CardReferenceTable()
{
    static auto* table = new HeldCardReferences;
    return *table;
}

}  // namespace

void NoteCardReference(CompactText& text, CardItem item, bool holds)
{
    HeldCardReferences& table = CardReferenceTable();
    const std::lock_guard<std::mutex> guard(table.lock);
    if (holds && IsCardUrl(text))
        table.fields[&text] = item;
    else
        table.fields.erase(&text);
}

void ForgetCardReference(CompactText& text)
{
    HeldCardReferences& table = CardReferenceTable();
    const std::lock_guard<std::mutex> guard(table.lock);
    table.fields.erase(&text);
}

void CardItemDeleted(uint32_t device, CardItem item, uint32_t number)
{
    HeldCardReferences& table = CardReferenceTable();
    const std::lock_guard<std::mutex> guard(table.lock);
    for (auto entry = table.fields.begin(); entry != table.fields.end();) {
        CompactText& text = *entry->first;
        uint32_t heldDevice = 0;
        uint32_t held = 0;
        if (entry->second != item || !ParseCardUrl(text, &heldDevice, &held) || heldDevice != device ||
            held < number) {
            ++entry;
            continue;
        }
        // When place 3 is deleted, a reference to 2 stays, 3 is cleared and 5 becomes 4. erase
        // returns the following entry, so this path must not advance again.
        if (held == number) {
            text.clear();
            entry = table.fields.erase(entry);
            continue;
        }
        char moved[kCardUrlBufferSize];
        text = FormatCardUrl(moved, device, held - 1);
        ++entry;
    }
}

}  // namespace zov
