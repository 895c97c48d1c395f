#pragma once
// The one way from a class id to a client item: the catalogue entry's kind
// and flags pick the class, the entry and the caller's options fill it.
// Coin classes (2148 to 2159) always become a pile, whatever their entry.
#include <optional>
#include <vector>

#include "components/game/items/gold_pile.h"
#include "components/game/items/item.h"

namespace vorthune {

class ItemFactory {
 public:
  struct Options {
    std::vector<int64_t> appliedShardClassIds;
    std::optional<DamageElement> attackElement;
    std::optional<int64_t> count;
    int64_t enhanceLevel = 0;
    // Accepted and ignored: the tier follows from the class id; callers that
    // know an instance's own tier set it afterwards.
    int64_t materialTier = 0;
    engine::e2d::Vector2 position;
  };
  static ItemPtr create(int64_t classId, bool onTheGround, const Options& options);
  static ItemPtr create(int64_t classId, bool onTheGround) { return create(classId, onTheGround, Options{}); }
  // The class id wins over the metal argument.
  static std::shared_ptr<GoldPile> createCurrencyPile(int64_t amount, CurrencyMetal metal,
                                                      engine::e2d::Vector2 position,
                                                      std::optional<int64_t> classId = std::nullopt,
                                                      bool onTheGround = true);
};

}  // namespace vorthune
