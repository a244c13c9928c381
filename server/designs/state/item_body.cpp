#include "server/designs/state/item_body.h"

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
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

}  // namespace

Status replace_item_body(StoredItem& item, design::JobItem body) {
  const std::vector<document::Decal>& old_decals = item.body.decals;
  std::vector<std::string> ids;
  ids.reserve(body.decals.size());
  for (std::size_t k = 0; k < body.decals.size(); ++k) {
    if (k < old_decals.size() && k < item.decal_ids.size() && body.decals[k] == old_decals[k]) {
      ids.push_back(item.decal_ids[k]);
      continue;
    }
    KOLVO_TRY(std::string fresh, new_uuid_text());
    ids.push_back(std::move(fresh));
  }
  if (!same_value(item.body.params.find("MAKER_QR"), body.params.find("MAKER_QR"))) item.maker_qr.reset();
  item.decal_ids = std::move(ids);
  item.body = std::move(body);
  return ok();
}

}  // namespace kolvo::server
