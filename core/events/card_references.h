// The card references the core's titles and tracks hold. A card reference names a playlist or track by
// its place on the card, the form that callers and stored texts keep, so a deletion moves every place
// after the one that went. The holders enter their reference field here while it holds a card reference;
// each deletion made through the core renumbers the references to later places and clears the ones to
// what went, so that a held reference goes on naming its own playlist or track. The stream processor's
// card players play the place their label names: a renumbered track finds, under its new text, the player
// of its new place.
#pragma once

#include <cstdint>

#include "core/model/compact_text.h"

namespace zov {

enum class CardItem : uint8_t { kPlaylist, kTrack };

// Enters `text` in the table as a reference to an `item` when it holds a card reference and `holds` is
// true, and takes it out otherwise. Called after each change of the field. The table changes the texts
// it holds under its lock, on the thread that deletes.
void NoteCardReference(CompactText& text, CardItem item, bool holds = true);
// Takes the field out of the table; its owner's destructor calls it.
void ForgetCardReference(CompactText& text);
// `number` (its place, from 1) of `item` on `device` has left the card: every entered reference to it
// becomes empty and leaves the table, every one to a later place names the place before.
void CardItemDeleted(uint32_t device, CardItem item, uint32_t number);

}  // namespace zov
