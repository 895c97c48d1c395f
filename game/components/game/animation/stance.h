#pragma once
// The hero's stances and the cast flourishes their looks are drawn from.

namespace vorthune {

enum class Stance { magicShield, haste, stalk, nightDash, doubleHit, extraction, perseverance };
enum class CastFlourishLook { conjureArrows, sharpArrow, conjureMagicWall, levelUp };

}  // namespace vorthune
