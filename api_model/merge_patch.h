// JSON merge patches (RFC 7396): a body names only the members that change, a
// member set to null is cleared (read back as its default), a nested object
// merges member by member. Records several clients edit at once (the CAM
// settings, a decal) change this way, so a concurrent change of another
// member survives. Both functions leave their arguments as they were, take
// time linear in the arguments' sizes and never fail.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace kolvo::api_model {

// `patch` merged into `target` (null: the member does not exist). A patch
// that is not an object gives a copy of itself; an object patch starts from
// the target's members (none when the target is not an object), removes each
// member the patch sets to null and merges each other member into its
// namesake (appended when new), kept members in their order.
nlohmann::ordered_json apply_merge_patch(const nlohmann::ordered_json* target, const nlohmann::ordered_json& patch);

// The patch that turns `old_value` into `new_value`. Each member the new
// object lacks whose old value is not null is set to null; each new member
// that differs from the old one (null when absent) is copied, except that two
// objects give the patch between them, left out when empty. Arrays are sent
// whole. Equality is strict about numbers (unsigned, negative and float are
// three kinds: 1 and 1.0 differ); member order is ignored. Applied to
// `old_value` the patch gives `new_value` less its null object members (a
// merge patch cannot set null). A non-object old value counts as empty; a
// non-object new value is the patch itself.
nlohmann::ordered_json make_merge_patch(const nlohmann::ordered_json& old_value,
                                        const nlohmann::ordered_json& new_value);

}  // namespace kolvo::api_model
