#include "imports/content_versions.h"

#include <boost/json/value.hpp>

#include "imports/catalog_json.h"
#include "imports/catalog_loader.h"

namespace vorthune {

int64_t LoadedContentVersions::read(const boost::json::value& doc) {
  const auto* o = doc.if_object();
  if (!o) return 0;
  const auto* v = catalog::present(*o, "configVersion");
  if (!v) return 0;
  if (catalog::isNumber(*v)) return catalog::toTruncated(*v);
  if (v->is_string()) return catalog::parseIntText(v->get_string()).value_or(0);
  return 0;
}

}  // namespace vorthune
