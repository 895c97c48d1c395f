// Any text stored as a local save record: opening it never throws and never
// crashes; it gives a save or a reason. The first bytes pick the id the
// record is opened under, so the associated-data check is exercised too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "save/save_envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const engine::crypto::Bytes key(32, 0x5a);
  const size_t idLength = size > 0 ? data[0] % 24 : 0;
  if (size < 1 + idLength) return 0;
  const std::string id(reinterpret_cast<const char*>(data + 1), idLength);
  const std::string record(reinterpret_cast<const char*>(data + 1 + idLength), size - 1 - idLength);
  const vorthune::OpenedSave opened = vorthune::openSaveEnvelope(id, record, key);
  if (opened.save.has_value() == !opened.reason.empty()) std::abort();
  if (opened.save && opened.save->id != id) std::abort();
  return 0;
}
