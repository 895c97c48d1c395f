#pragma once
// The font families the game's styles name, registered onto fonts the system
// installs (Debian's fonts-dejavu, fonts-noto-core, fonts-noto-cjk and
// fonts-font-awesome), so every family resolves without shipping font files.
//
//   "Ancient"            DejaVu Serif (regular, bold)
//   "DamageNumbers"      DejaVu Sans Bold
//   "Awesome Font"       FontAwesome
//   "NotoSans"           Noto Sans (regular, bold)
//   "NotoSansThai"       Noto Sans Thai (regular, bold)
//   "NotoSansDevanagari" Noto Sans Devanagari (regular, bold)
//   "NotoSansSC/JP/KR"   the SC, JP and KR faces of Noto Sans CJK, loaded on demand
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/future.h"

namespace vorthune {

struct GameFontAlias {
  std::string family;           // the name the styles use
  std::string installedFamily;  // the installed font behind it
  std::vector<std::string> files;  // candidate files, one per weight; the first that exists wins per weight
  // The files are font collections; only the face named installedFamily is taken.
  bool collection = false;
  // Loaded when a language needs it, not at start-up.
  bool onDemand = false;
};

class GameFonts {
 public:
  static const std::vector<GameFontAlias>& aliases();
  static const GameFontAlias* aliasOf(std::string_view family);
  // The families a text style names, in fallback order: the game's serif,
  // the Noto faces of each script, then the system's sans.
  static const std::vector<std::string>& textFamilies();

  // Registers every family that is not loaded on demand; returns those that failed.
  static std::vector<std::string> registerBaseFamilies();
  // Registers one family onto its installed font (once per run); false when
  // no file of it is installed or none can be read.
  static bool registerInstalled(const std::string& family);

  // The script-font loader of the locale: the bundle's own font file at
  // `assetPath` when the bundle has one, else the installed font. Fails when neither works.
  static engine::Future<void> loadScriptFont(const std::string& family, const std::string& assetPath,
                                             engine::AssetBundle& bundle);

  // The face of a font collection (TTC) whose family is `familyName`, as a
  // standalone font; none when the data is no collection or has no such face.
  static std::optional<std::vector<uint8_t>> extractCollectionFace(std::span<const uint8_t> collection,
                                                                    std::string_view familyName);
};

}  // namespace vorthune
