#pragma once
// The shadow step: the window that opens when a living player's night dash
// ends, by an attack or by running out; its hits are stronger.
namespace vorthune {
inline constexpr double kShadowStepSeconds = 3;
}  // namespace vorthune
