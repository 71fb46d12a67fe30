#include "db/tables/product_variants.h"

#include <nlohmann/json.hpp>

namespace qirvane::db {

// The options travel as a JSON object; a stored text that is not one (an array, a
// bare value, unreadable text) goes out as the empty object, which readers take as
// "no options" all the same.
void ProductVariantsTableRules::afterToWire(const ProductVariant&, nlohmann::ordered_json& wire) {
  auto it = wire.find("options_json");
  if (it == wire.end() || !it->is_object()) wire["options_json"] = nlohmann::ordered_json::object();
}

void ProductVariantsTableRules::afterFromWire(const nlohmann::ordered_json&, ProductVariantsCompanion&) {}

}  // namespace qirvane::db
