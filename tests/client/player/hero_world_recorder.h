/*
 * Routes the overridden CharacterWorld calls to the lambda of the same name in `on` if that is
 * filled, and otherwise to the object `world()` picks. The choice is made anew at every call, so a
 * test may set, swap or clear a lambda, or change `under`, between two calls. A filled lambda
 * replaces the answer outright: one that wants the running world's effect as well has to call
 * `under` itself.
 */
#pragma once
// The hero's world as a test gives it: one lambda a call, filled only where
// the test listens or answers; an unset one asks the world it stands in front
// of (`under`, to spy on a running world), else answers as an empty world.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/game/player/character_ports.h"

namespace vorthune {

// Each field has the name and signature of an override below. An empty std::function tests false,
// which the overrides check first, since calling an empty one throws std::bad_function_call.
struct HeroWorldCalls {
  std::function<bool()> barkSkin;
  std::function<void(const NetSpellFx&)> relaySpellFx;
  std::function<void(const std::string&)> banner;
  std::function<bool()> textFieldFocused;
  std::function<std::vector<MapSign>()> signs;
  std::function<engine::Future<LayeredCharacterSheets::Ptr>(const CharacterPieceAppearance&,
                                                            const std::optional<ArmorLayerSet>&)>
      loadSheets;
  std::function<bool()> enhanceGlowShown;
  std::function<bool()> isSimAuthority;
  std::function<bool()> remoteSessionConnected;
  std::function<void()> notifyEquipmentUI;
  // Returns a reference, so the vector must outlive the call. A lambda needs `-> const
  // std::vector<FollowablePeerPtr>&` spelled out; without it the lambda returns a copy and the
  // reference dangles.
  std::function<const std::vector<FollowablePeerPtr>&()> remotePeers;
  std::function<FollowablePeerPtr(const std::string&)> presenceOfPeer;
  std::function<std::optional<engine::gfx::Rect>()> visibleWorldRect;
  std::function<void(int64_t, int64_t)> steppedOnto;
  std::function<void()> magicShieldChanged;
  std::function<void(Creature&)> heroFell;
  std::function<bool()> requestRespawn;
};

class HeroWorldRecorder final : public CharacterWorld {
 public:
  HeroWorldCalls on;
  // Not owned: it must stay alive while calls can fall through to it. Null selects `_empty`;
  // pointing it at this recorder would make an unset call recurse without end.
  CharacterWorld* under = nullptr;

  bool barkSkin() const override { return on.barkSkin ? on.barkSkin() : world().barkSkin(); }
  void relaySpellFx(const NetSpellFx& fx) override { on.relaySpellFx ? on.relaySpellFx(fx) : world().relaySpellFx(fx); }
  void banner(const std::string& text) override { on.banner ? on.banner(text) : world().banner(text); }
  bool textFieldFocused() const override {
    return on.textFieldFocused ? on.textFieldFocused() : world().textFieldFocused();
  }
  std::vector<MapSign> signs() const override { return on.signs ? on.signs() : world().signs(); }
  engine::Future<LayeredCharacterSheets::Ptr> loadSheets(const CharacterPieceAppearance& look,
                                                         const std::optional<ArmorLayerSet>& armor) override {
    return on.loadSheets ? on.loadSheets(look, armor) : world().loadSheets(look, armor);
  }
  bool enhanceGlowShown() const override {
    return on.enhanceGlowShown ? on.enhanceGlowShown() : world().enhanceGlowShown();
  }
  bool isSimAuthority() const override { return on.isSimAuthority ? on.isSimAuthority() : world().isSimAuthority(); }
  bool remoteSessionConnected() const override {
    return on.remoteSessionConnected ? on.remoteSessionConnected() : world().remoteSessionConnected();
  }
  void notifyEquipmentUI() override { on.notifyEquipmentUI ? on.notifyEquipmentUI() : world().notifyEquipmentUI(); }
  const std::vector<FollowablePeerPtr>& remotePeers() override {
    return on.remotePeers ? on.remotePeers() : world().remotePeers();
  }
  FollowablePeerPtr presenceOfPeer(const std::string& peerId) override {
    return on.presenceOfPeer ? on.presenceOfPeer(peerId) : world().presenceOfPeer(peerId);
  }
  std::optional<engine::gfx::Rect> visibleWorldRect() const override {
    return on.visibleWorldRect ? on.visibleWorldRect() : world().visibleWorldRect();
  }
  void steppedOnto(int64_t x, int64_t y) override { on.steppedOnto ? on.steppedOnto(x, y) : world().steppedOnto(x, y); }
  void magicShieldChanged() override { on.magicShieldChanged ? on.magicShieldChanged() : world().magicShieldChanged(); }
  void heroFell(Creature& killer) override { on.heroFell ? on.heroFell(killer) : world().heroFell(killer); }
  bool requestRespawn() override { return on.requestRespawn ? on.requestRespawn() : world().requestRespawn(); }

 private:
  // Const, yet hands out a non-const reference, so const and non-const overrides can share it.
  // That is why `_empty` is mutable. Both arms are lvalues of one type, so nothing is copied.
  CharacterWorld& world() const { return under ? *under : _empty; }
  mutable CharacterWorld _empty;
};

}  // namespace vorthune
