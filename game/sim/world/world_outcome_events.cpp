// The travel and furniture rules answer with notices; the world hands out events.
#include "core/codec/wire_time.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_world.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {
// Inherits from every lambda and pulls their call operators into one overload set, so std::visit
// picks the branch by the type of the alternative. An alternative that no branch accepts stops the
// build.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} deduce its base types from the lambdas, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Notices carry times as optional text and events as optional wire times. Absent text stays absent
// and is never handed to the reader.
std::optional<codec::WireTime> timeOf(const std::optional<std::string>& text) {
  return text ? codec::readWireTime(*text) : std::nullopt;
}
}  // namespace

// Gives one event per outcome, in the same order. The list is taken by value because the branches
// move the strings out of it; a caller that still needs its outcomes must pass a copy.
SimEvents HeadlessDungeonState::toEvents(WorldOutcomes outcomes) {
  SimEvents out;
  out.reserve(outcomes.size());
  for (WorldOutcome& o : outcomes) {
    // The visited outcome is an lvalue, so the branches can bind it by non-const reference and
    // move from it. Each names SimEventPtr as its return type because std::visit needs the same
    // type from all of them. A ready event passes through as it is, even a null one.
    out.push_back(std::visit(
        Overloaded{
            [](SimEventPtr& e) -> SimEventPtr { return std::move(e); },
            [](StoryFlagsNotice& n) -> SimEventPtr {
              StoryFlagsEvent e;
              e.actorId = std::move(n.actorId);
              e.flags = std::move(n.flags);
              e.clearedFlags = std::move(n.clearedFlags);
              // The event's message is not optional, so a notice without one yields empty text.
              e.message = n.message.value_or("");
              e.loreId = std::move(n.loreId);
              return makeEvent(std::move(e));
            },
            [](SignReadNotice& n) -> SimEventPtr {
              SignReadEvent e;
              e.actorId = std::move(n.actorId);
              e.message = std::move(n.message);
              e.signX = n.signX;
              e.signY = n.signY;
              e.loreId = std::move(n.loreId);
              return makeEvent(std::move(e));
            },
            [](WaygateTravelNotice& n) -> SimEventPtr {
              WaygateTravelEvent e;
              e.actorId = std::move(n.actorId);
              e.npcId = std::move(n.npcId);
              e.leg = std::move(n.leg);
              e.goldSpent = n.goldSpent;
              e.goldAfter = n.goldAfter;
              e.floorId = n.floorId;
              e.toX = n.toX;
              e.toY = n.toY;
              // Only the two time fields of this notice need converting; the rest are copied or
              // moved straight across.
              e.usedAt = timeOf(n.usedAt);
              e.markNpcId = std::move(n.markNpcId);
              e.markExpiresAt = timeOf(n.markExpiresAt);
              return makeEvent(std::move(e));
            },
            [](WaygateRejectedNotice& n) -> SimEventPtr {
              WaygateRejectedEvent e;
              e.actorId = std::move(n.actorId);
              e.npcId = std::move(n.npcId);
              e.leg = std::move(n.leg);
              e.reason = std::move(n.reason);
              e.remainingSeconds = n.remainingSeconds;
              e.requiredLevel = n.requiredLevel;
              return makeEvent(std::move(e));
            },
            [](HiddenPocketNotice& n) -> SimEventPtr {
              HiddenPocketEvent e;
              e.actorId = std::move(n.actorId);
              e.pocketId = std::move(n.pocketId);
              e.pocketName = std::move(n.pocketName);
              e.phase = n.phase;
              e.remainingSeconds = n.remainingSeconds;
              e.xpBonusPct = n.xpBonusPct;
              e.floorId = n.floorId;
              e.toX = n.toX;
              e.toY = n.toY;
              return makeEvent(std::move(e));
            },
        },
        o));
  }
  return out;
}

}  // namespace vorthune
