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

// The patch that turns `old_value` into `new_value`, so that an edit sends
// only what the user changed and a concurrent change of another member by
// another client survives. Each member the new object lacks whose old value is
// not null is set to null; each new member that differs from the old one (null
// when the old object lacks it) is copied, except that two objects give the
// patch between them, left out when empty. Arrays are sent whole. Equality is
// strict about numbers: an unsigned integer, a negative integer and a float
// are three kinds, so 1 and 1.0 differ; member order is ignored. Applying the
// patch to `old_value` gives `new_value` without its null object members (a
// merge patch cannot set a member to null). An old value that is not an
// object counts as the empty object; a new value that is not an object is the
// patch itself (it replaces the target whole). Neither argument changes;
// linear in the sizes of both; never fails.
nlohmann::ordered_json make_merge_patch(const nlohmann::ordered_json& old_value,
                                        const nlohmann::ordered_json& new_value);

}  // namespace kolvo::api_model
