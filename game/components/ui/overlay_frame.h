#pragma once
// What the full-screen cards of the game screen share: the dimming surface
// that takes every tap, the centred popup body that scrolls on short
// screens, the framed card, its texts and its button.
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/color.h"
#include "platform/ui/element.h"
#include "platform/ui/geometry.h"
#include "platform/ui/painting.h"

namespace vorthune {

// A full-screen black scrim at `dim` opacity that absorbs every pointer
// event, with `child` laid over it.
// `barrierLabel` names the dimmed backdrop for assistive reading and finders.
engine::ui::V overlayScrim(engine::ui::V child, double dim = 0.8, std::string barrierLabel = {});
// The dimming scrim under a docked panel (the character window, the social
// card, the spellbook): it takes every tap meant for the game below, and a
// tap on it closes the panel.
engine::ui::V closingScrim(std::function<void()> onClose, const std::string& key,
                           engine::gfx::Color colour = engine::gfx::Color(0x99000000));
// A centred column body, at most `maxWidth` wide with `margin` left and
// right, that scrolls when it does not fit the height.
engine::ui::V overlayPopupScroll(engine::ui::V child, double maxWidth, double margin = 24, double vertical = 12);
// A notice that closes on the first tap anywhere on it (transparent parts
// too) or the first key press anywhere while it is mounted. Repeats and
// releases are ignored, and the key is never taken: it still moves the
// character or fires its hotkey.
engine::ui::V dismissOnAnyInput(std::function<void()> onDismiss, engine::ui::V child);
// The framed card of the celebrations: dark fill, gold frame, soft glow.
engine::ui::V overlayCard(std::vector<engine::ui::V> rows, const std::string& key = {});
// A line of the card, rendered through the localisation.
engine::ui::V overlayText(const std::string& text, double size, int weight = 500,
                          engine::gfx::Color colour = engine::gfx::Color(0xFFEDE3D0), bool localize = true);
// A framed text button whose tap runs the action, then the click sound.
engine::ui::V overlayButton(const std::string& label, std::function<void()> action, const std::string& key,
                            double fontSize = 16);

inline constexpr engine::gfx::Color kOverlayGold{0xFFD4A84B};
inline constexpr engine::gfx::Color kOverlayMuted{0xFFB8A88E};
inline constexpr engine::gfx::Color kOverlayWarning{0xFFC45C5C};

}  // namespace vorthune
