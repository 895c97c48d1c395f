#pragma once
// Whether the local player may hurt or target another player. Other players
// are remote player proxies; every other creature is fair game for this rule
// (safe zones and the like are decided elsewhere). The rule keeps no state of
// its own: it reads the player's PvP switch and the list of asleep peers
// through the ports the running world binds.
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

struct PvpPolicyPorts {
  // The player's PvP switch; unbound reads `PvpPolicy::storedSwitch`.
  std::function<bool()> enabled;
  // The remote sleepers list: is this peer's character asleep (a bot)?
  std::function<bool(std::string_view peerId)> peerAsleep;
  // The character held by the equipment state; null before a world exists.
  std::function<PvpCharacter*()> character;
  std::function<void()> refreshEquipmentPanels;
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
  // The player's stored switch, read while no world binds `enabled`: the
  // settings' room defines it over the settings (game_ui_settings.cpp).
  static std::function<bool()>& storedSwitch();
  // PvP was switched off: let go of any fight with a player. Never throws.
  static void onDisabled();

  // The world binds its ports while it exists; the binding is undone when the
  // returned guard goes (a later binding wins until it goes itself).
  class Binding {
   public:
    Binding() = default;
    explicit Binding(PvpPolicyPorts ports);
    ~Binding();
    Binding& operator=(Binding&& other) noexcept;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

   private:
    void release();
    bool _active = false;
    PvpPolicyPorts _previous;
  };
  static Binding bind(PvpPolicyPorts ports) { return Binding(std::move(ports)); }
};

}  // namespace vorthune
