#pragma once
// Whether the local player may hurt or target another player. Other players
// are remote player proxies; every other creature is fair game for this rule
// (safe zones and the like are decided elsewhere). The rule keeps no state of
// its own: it reads the player's PvP switch and the list of asleep peers
// from the world bound while it runs.
#include <functional>
#include <string>
#include <string_view>

namespace vorthune {

// What the rule reads of a creature or object; the creature layer implements it.
class PvpSubject {
 public:
  virtual ~PvpSubject() = default;
  virtual bool isRemotePlayerProxy() const { return false; }
  // The proxy's peer id; empty for anything that is not a remote player.
  virtual std::string_view remotePeerId() const { return {}; }
};

// The local character as `onDisabled` works on it.
class PvpCharacter {
 public:
  virtual ~PvpCharacter() = default;
  virtual void releasePlayerEngagement() = 0;
  virtual const PvpSubject* currentTarget() const = 0;
  virtual void stopLifeDrain() = 0;
};

// What the rule reads of the running world and asks of it. A visit to a
// world answers in every way the game runs (solo_play_page.cpp); a test
// answers with its fake.
class PvpWorld {
 public:
  virtual ~PvpWorld() = default;
  // The player's PvP switch.
  virtual bool pvpSwitchOn() const = 0;
  // The remote sleepers list: is this peer's character asleep (a bot)?
  virtual bool peerAsleep(std::string_view peerId) const = 0;
  // The hero; none before the world has one.
  virtual PvpCharacter* character() const = 0;
  virtual void refreshEquipmentPanels() = 0;
};

class PvpPolicy {
 public:
  PvpPolicy() = delete;

  static bool canHarm(const PvpSubject* subject);
  static bool canHarm(const PvpSubject& subject) { return canHarm(&subject); }
  static bool canTarget(const PvpSubject* subject) { return canHarm(subject); }
  static bool canTarget(const PvpSubject& subject) { return canHarm(&subject); }
  static bool isAsleepBot(const PvpSubject* subject);
  static bool isAsleepBot(const PvpSubject& subject) { return isAsleepBot(&subject); }
  static bool enabled();
  // The player's stored switch, read while no world is bound: the
  // settings' room defines it over the settings (game_ui_settings.cpp).
  static std::function<bool()>& storedSwitch();
  // PvP was switched off: let go of any fight with a player. Never throws.
  static void onDisabled();

  // The world is bound while it exists; the binding is undone when the
  // returned guard goes (a later binding wins until it goes itself). The
  // world outlives its binding.
  class Binding {
   public:
    Binding() = default;
    explicit Binding(PvpWorld& world);
    ~Binding();
    Binding& operator=(Binding&& other) noexcept;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

   private:
    void release();
    bool _active = false;
    PvpWorld* _previous = nullptr;
  };
  static Binding bind(PvpWorld& world) { return Binding(world); }
};

}  // namespace vorthune
