// A pocket clear: an interior cutout removed whole with the cut tool,
// through the stock, instead of cut along its outline. Cutouts that enclose
// another part must not be pocketed (the part inside would be milled away),
// so their ids are written into the selector as exclusions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/cam/send/operation_kinds.h"

namespace kolvo::server {

// "Cut-pocket-{kind with - as _}-{key with . as -}[-{size word}]".
std::string pocket_operation_name(std::string_view owner_key, std::string_view kind,
                                  const std::optional<std::string_view>& size_word);

// The tag map with its `id` pattern refusing every path id that begins with
// one of `ids` followed by a word boundary: one "(?!{id}\b)" per id, in
// order, after the opening "/" (an old pattern without one keeps all its
// characters). Unchanged for no ids or no `id` entry (the board's).
cam_client::TextMap exclude_ids(cam_client::TextMap tags, std::span<const std::string> ids);

// type "pocket"; endDepth −cut depth, clearingOrder "INSIDE_OUT", wallLast
// true, depthOfCut; the cut tool; the selected paths less the excluded ids.
NewOperation pocket_operation(std::string_view name, const SelectorSpec& wanted, std::span<const std::string> excluded_ids,
                              const std::optional<std::string_view>& parent_group_id, const SendSettings& settings);

}  // namespace kolvo::server
