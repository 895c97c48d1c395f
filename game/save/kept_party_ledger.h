#pragma once
// The parties of a world, kept beside the character sheets (and the ground)
// so that a party finds itself again after a restart or a crash: read once
// when the world starts, and written inside the sheets' joined commit (see
// SimShard), so a party change and the sheets saved with it land together.
// One row per world, a JSON list of {"leader", "members"}; their ids are not
// kept, a world hands out its own.
#include <boost/json/value.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/social/party_authority.h"

namespace vorthune {

class CharacterSheetStore;

class KeptPartyLedger {
 public:
  virtual ~KeptPartyLedger() = default;
  // The world's kept parties, none when nothing was ever kept for it (an
  // empty list once its parties all ended); for start-up only (it waits on
  // the store's thread). A party that does not read is left out. Throws
  // SheetStoreException.
  virtual std::optional<std::vector<Party>> kept(const std::string& worldId) = 0;
  // The work that replaces the world's kept parties, run by the sheets'
  // joined commit on their thread; a throw rolls the whole commit back.
  virtual std::function<bool()> keep(std::string worldId, const std::vector<Party>& parties) = 0;

  // The ledger in the SQLite file the sheets are kept in; none for a store
  // that keeps no file.
  static std::unique_ptr<KeptPartyLedger> besideSheets(CharacterSheetStore& sheets);

  // The row's text and back, shared by the stores.
  static std::string text(const std::vector<Party>& parties);
  static std::vector<Party> fromText(const std::string& text);
  // One kept party from its leader and its list of member ids; none when
  // it is no party (fewer than two members, more than a party holds).
  static std::optional<Party> partyFrom(const std::string& leader, const boost::json::value& members);
};

}  // namespace vorthune
