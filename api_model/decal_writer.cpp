/*
 * Both forms of a decal go through the one member walk in decal_members, each over its own
 * adapter, so their members and order agree.
 */
#include "api_model/decal_writer.h"

#include "api_model/decal_forms.h"
#include "api_model/record_forms.h"

namespace kolvo::api_model {

using nlohmann::ordered_json;
using namespace record_forms;

Status write_decals(ObjectWriter& item, const std::vector<RawDecal>& decals) {
  BorrowedDirect direct(item);
  return decals_member(direct, decals);
}

ordered_json decal_to_value(const RawDecal& decal) {
  ordered_json value = ordered_json::object();
  // Room for 18 to 20 members.
  value.get_ref<ordered_json::object_t&>().reserve(decal_member_count(decal));
  ValueObject object(value);
  (void)decal_members(object, decal);  // the value form cannot fail
  return value;
}

}  // namespace kolvo::api_model
