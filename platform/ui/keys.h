#pragma once
// Logical keys: the windowing system's key symbols (X keysyms), named.
// Letters are the lower-case symbols; shifted letters are folded onto them.
#include <cstdint>

namespace engine::ui {

struct LogicalKey {
  uint32_t keyval = 0;
  constexpr bool operator==(const LogicalKey&) const = default;
  // Upper-case letters map onto their lower-case key.
  static constexpr LogicalKey of(uint32_t keyval) {
    return {keyval >= 'A' && keyval <= 'Z' ? keyval + ('a' - 'A') : keyval};
  }
  static constexpr LogicalKey character(char c) { return of(uint32_t(static_cast<unsigned char>(c))); }
};

namespace keys {
inline constexpr LogicalKey space{0x20};
inline constexpr LogicalKey backspace{0xff08};
inline constexpr LogicalKey tab{0xff09};
inline constexpr LogicalKey enter{0xff0d};
inline constexpr LogicalKey escape{0xff1b};
inline constexpr LogicalKey home{0xff50};
inline constexpr LogicalKey arrowLeft{0xff51};
inline constexpr LogicalKey arrowUp{0xff52};
inline constexpr LogicalKey arrowRight{0xff53};
inline constexpr LogicalKey arrowDown{0xff54};
inline constexpr LogicalKey pageUp{0xff55};
inline constexpr LogicalKey pageDown{0xff56};
inline constexpr LogicalKey end{0xff57};
inline constexpr LogicalKey numpadEnter{0xff8d};
inline constexpr LogicalKey f1{0xffbe};
inline constexpr LogicalKey shiftLeft{0xffe1};
inline constexpr LogicalKey shiftRight{0xffe2};
inline constexpr LogicalKey controlLeft{0xffe3};
inline constexpr LogicalKey controlRight{0xffe4};
inline constexpr LogicalKey metaLeft{0xffe7};
inline constexpr LogicalKey metaRight{0xffe8};
inline constexpr LogicalKey altLeft{0xffe9};
inline constexpr LogicalKey altRight{0xffea};
inline constexpr LogicalKey superLeft{0xffeb};
inline constexpr LogicalKey superRight{0xffec};
inline constexpr LogicalKey del{0xffff};
// F1..F12 are consecutive.
constexpr LogicalKey function(int n) { return {uint32_t(0xffbe + n - 1)}; }
}  // namespace keys

}  // namespace engine::ui
