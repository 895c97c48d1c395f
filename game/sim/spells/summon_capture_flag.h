#pragma once
// The story flag a hero earns with its first captured soul: with a captured
// creature it opens Conjure Summon, on the world's side and the hero's.
namespace vorthune {

inline constexpr char kFirstCaptureStoryFlag[] = "consume_soul_first_victim";

}  // namespace vorthune
