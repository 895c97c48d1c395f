#pragma once
// Which picture a bar slot shows for its id, and at which art size: what
// every slot-like view (the bar, its potion slots, the bind popup, the
// spellbook, the touch arc, the spell unlock card) asks before it draws.
#include <cstdint>
#include <optional>

#include "assets/image_assets.h"
#include "platform/gfx/image.h"

namespace vorthune {

struct ItemData;
struct SpellDef;

// The width of the source art, 16 or 32. Spells: 16 for the two spells
// drawn from 16-pixel art (9001, 9059). Items: 16 for potions and for any
// class with a static raw sprite, else 32.
int64_t hotbarIconSourcePixels(const ItemData* item, int64_t itemId, const SpellDef* spell);
// The same for one bar id: 9000..9999 a spell (16 only for a known 9001 or
// 9059), any other an item class.
int64_t hotbarIconSourcePixelsForId(int64_t id);

// An item slot's picture: the owned item's own bytes (its look, tier and
// forged art) when one is carried or worn, else the class's static sprite,
// else its catalogue asset; none without any.
std::optional<engine::gfx::Image> hotbarItemImage(int64_t classId, const ImageBytes& ownedBytes);
// A spell slot's picture: for the captured-summon spell the captured
// creature's first frame when the creature table knows it, else the
// presented spell's sprite; none without one.
std::optional<engine::gfx::Image> hotbarSpellImage(const SpellDef& presented,
                                                   std::optional<int64_t> capturedSummonCreatureId);

}  // namespace vorthune
