// JSON merge patches (RFC 7396): a body names only the members that change, a
// member set to null is cleared (it takes its default when the result is read
// back), an omitted member keeps its value, a nested object merges member by
// member. Records that several clients edit at once (the CAM settings, a
// decal) are changed this way, so that a concurrent change of another member
// survives.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace kolvo::api_model {

// The merge of `patch` into `target` (null: the member does not exist). A
// patch that is not an object gives a copy of the patch; an object patch
// starts from a copy of the target's members when the target is an object,
// else from an empty object, then removes each member the patch sets to null
// and merges each other member into the member of that name (appended when
// new). Member order carries no meaning to the readers of the result; the
// kept members stay in their order. Neither argument changes; linear in the
// sizes of both, whatever the number of members; never fails.
nlohmann::ordered_json apply_merge_patch(const nlohmann::ordered_json* target, const nlohmann::ordered_json& patch);

}  // namespace kolvo::api_model
