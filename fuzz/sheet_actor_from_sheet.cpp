// Any character sheet a co-op guest brings: reading it either gives an actor
// or fails with a sheet or item row type error, never anything else; the
// actor is never an admin, its vitals are in range, and its sheet reads back.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/items/item_row.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec);
  if (ec || !v.is_object()) return 0;
  try {
    vorthune::HeadlessActor a = vorthune::ServerSheetCodec::actorFromSheet("chr-1", "Guest", v.as_object());
    if (a.admin) std::abort();
    if (a.hp != a.maxHp || a.mana < 0 || a.mana > a.maxMana || a.gold < 0) std::abort();
    const boost::json::object written = vorthune::ServerSheetCodec::sheetFromActor(a);
    boost::json::parse(boost::json::serialize(written), ec);
    if (ec) std::abort();
    vorthune::ServerSheetCodec::actorFromSheet("chr-1", "Guest", written);
  } catch (const vorthune::SheetTypeError&) {
  } catch (const vorthune::items::ItemRowTypeError&) {
    // item row readers refuse mistyped rows the same way
  }
  return 0;
}
