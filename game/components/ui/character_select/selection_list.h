#pragma once
// The list page frame and the tappable entry shared by the cluster and the
// world pages, and the cluster page itself: easiest clusters first, a lone
// cluster (or none) skipped straight to its worlds.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/character_select/world_entry_services.h"
#include "net/account/account_records.h"
#include "platform/ui/element.h"
#include "platform/ui/painting.h"

namespace vorthune {

inline constexpr uint32_t kSelectionMutedParchment = 0xFFC4B49A;
inline constexpr uint32_t kSelectionGold = 0xFFD4A84B;
inline constexpr uint32_t kSelectionRed = 0xFFC45C5C;

struct SelectionListPage : engine::ui::StatelessView {
  std::string title, subtitle, refreshTooltip, emptyMessage;
  bool loading = false;
  std::optional<std::string> error;
  std::vector<engine::ui::V> cards;
  std::function<void()> onRefresh, onLogout;
  std::function<void()> onBack;  // none: no back button
  std::string backTooltip;
  engine::ui::V footer;  // may be null
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

struct SelectionCard : engine::ui::StatelessView {
  std::string cardKey;  // the card's identity
  std::string icon;  // empty: no icon box
  std::string title, subtitle, value, valueCaption;
  std::function<void()> onTap;
  engine::ui::Color accent{kSelectionGold};
  engine::ui::Color valueColor{0xFFEDE3D0};
  std::optional<std::string> detail, cornerBadge;
  std::optional<engine::ui::Color> badgeColor;
  engine::ui::V titleLine;  // may be null
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

enum class ClusterDifficulty { easy, normal, hard };
ClusterDifficulty clusterDifficulty(const ClusterSummary& cluster);
engine::ui::Color clusterAccent(const ClusterSummary& cluster);
// Easy default, easy, normal default, normal, hard default, hard; stable.
std::vector<ClusterSummary> orderClusters(const std::vector<ClusterSummary>& clusters);
// The cluster used when the account service lists none.
ClusterSummary builtInDefaultCluster();

class ClusterSelectionPage : public engine::ui::StatefulView {
 public:
  explicit ClusterSelectionPage(WorldEntryServices* s = nullptr) : services(s) {}
  WorldEntryServices* services;  // none: the app's
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
