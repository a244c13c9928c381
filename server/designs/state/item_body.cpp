/*
 * Settles every new decal id before it touches the item, so a failed random draw returns with the
 * old body, ids and maker-QR text still in place.
 */
#include "server/designs/state/item_body.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/uuid.h"

namespace kolvo::server {

bool params_equal(const mark_base::Settings& a, const mark_base::Settings& b) {
  // SettingValue's own equality is the rule the header states.
  return a.values() == b.values();
}

namespace {

bool same_value(const mark_base::SettingValue* a, const mark_base::SettingValue* b) {
  // A missing key equals only another missing key, so adding or removing the value counts as a
  // change.
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

}  // namespace

Result<std::string> chosen_decal_id(std::span<const std::string> given, std::size_t k, std::optional<std::string> kept) {
  if (k < given.size() && !given[k].empty()) return given[k];
  const auto taken = [&](const std::string& id) { return std::find(given.begin(), given.end(), id) != given.end(); };
  // With `given` {"", "a"} and `kept` "a" for decal 0, the kept id is passed over because decal 1
  // owns it, and a fresh one is drawn.
  if (kept && !taken(*kept)) return std::move(*kept);
  for (;;) {
    KOLVO_TRY(std::string fresh, new_uuid_text());
    if (!taken(fresh)) return fresh;
  }
}

Status replace_item_body(StoredItem& item, design::JobItem body, std::span<const std::string> given) {
  const std::vector<document::Decal>& old_decals = item.body.decals;
  std::vector<std::string> ids;
  ids.reserve(body.decals.size());
  for (std::size_t k = 0; k < body.decals.size(); ++k) {
    std::optional<std::string> kept;
    if (k < old_decals.size() && k < item.decal_ids.size() && body.decals[k] == old_decals[k]) kept = item.decal_ids[k];
    KOLVO_TRY(std::string id, chosen_decal_id(given, k, std::move(kept)));
    ids.push_back(std::move(id));
  }
  // Compared while the item still holds its old parameters; once the new body is moved in below,
  // the old value is gone.
  if (!same_value(item.body.params.find("MAKER_QR"), body.params.find("MAKER_QR"))) item.maker_qr.reset();
  item.decal_ids = std::move(ids);
  item.body = std::move(body);
  return ok();
}

}  // namespace kolvo::server
