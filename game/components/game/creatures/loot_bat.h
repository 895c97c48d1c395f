#pragma once
// The small pet that circles its owner and flies out to a loot tile when the
// simulation reports that it fetched loot there. Pure presentation.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine2d/component.h"
#include "platform/gfx/image.h"

namespace vorthune {

class Rng;
class Creature;

enum class _BatPhase { idle, outbound, hover, inbound };

struct LootBatPose {
  double x = 0, y = 0;  // the ground point under the bat, world pixels
  double lift = 24;
  bool carrying = false;
};

class LootBatFlight {
 public:
  explicit LootBatFlight(Rng* random = nullptr);
  LootBatPose update(double dt, double ax, double ay);
  void fetch(double x, double y);
  void reset();
  _BatPhase phase() const { return _phase; }
  const std::optional<LootBatPose>& lastPose() const { return _last; }
  double clock() const { return _clock; }

 private:
  LootBatPose _advance(const LootBatPose& idle);
  double _clock = 0;
  _BatPhase _phase = _BatPhase::idle;
  double _phaseTime = 0;
  std::optional<LootBatPose> _last;
  double _startX = 0, _startY = 0, _startLift = 24;
  double _targetX = 0, _targetY = 0;
};

// What the bat draws of a worn pet.
struct LootBatLook {
  std::string sheetPath;
  int64_t frameWidth = 15, frameHeight = 9;
  bool mirrors = false;
  static LootBatLook defaultBat() { return {"critters/bat_pet.png", 15, 9, false}; }
  // The pet table's strip for a worn pet item; an id the table does not
  // know draws the bat (ids only pick table rows, never a path).
  static LootBatLook forPet(int64_t petItemId);
};

// The figure a bat circles: the hero, or another player's figure.
class LootBatOwner {
 public:
  virtual ~LootBatOwner() = default;
  // The owner's position (top-left, world pixels); none without a positioned owner.
  virtual std::optional<engine::e2d::Vector2> position() const = 0;
  // The worn pet's look; none when the owner wears no pet.
  virtual std::optional<LootBatLook> wornPet() const = 0;
  // Whether the owner's body is shown (a hidden owner draws no bat).
  virtual bool showsBody() const = 0;
};

class LootBat : public engine::e2d::Component {
 public:
  explicit LootBat(std::unique_ptr<const LootBatOwner> owner);
  const LootBatOwner& owner() const { return *_owner; }

  // Process-wide sheets by path, read from the bundle the first time a
  // look names one; a sheet that failed to read stays empty and draws nothing.
  static std::map<std::string, std::shared_ptr<const engine::gfx::Image>>& sheetCache();
  static const engine::gfx::Image* sheetFor(const std::string& path);

  void fetch(int64_t col, int64_t row) { _flight.fetch(double(col) * 16 + 8, double(row) * 16 + 12); }
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  const LootBatFlight& flight() const { return _flight; }
  bool facingLeft() const { return _facingLeft; }
  double animationClock() const { return _animClock; }

 private:
  std::unique_ptr<const LootBatOwner> _owner;
  LootBatFlight _flight;
  double _animClock = 0;
  bool _facingLeft = false;
  std::optional<double> _prevX;
};

}  // namespace vorthune
