// The imported paths of a panel sorted by the class words the panel SVG
// writer put on them. Words are compared byte for byte (class_tokens.h); all
// functions are pure and cannot fail.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/records/path.h"
#include "server/cam/nested/class_tokens.h"

namespace kolvo::server {

// Copies of one path's `class` and `id` attributes; a missing one is empty.
struct ClassAndId {
  std::string class_text;
  std::string id;
  friend bool operator==(const ClassAndId&, const ClassAndId&) = default;
};

// The first word of the class that begins with `prefix` (a word equal to it
// included), or none. A view into `class_text`.
std::optional<std::string_view> token_with_prefix(std::string_view class_text, std::string_view prefix);

ClassAndId class_and_id(const cam_client::PathDto& path);

// The part a path belongs to: its id up to the first "-" (all of it without
// one) when its class has a word longer than "part-" that begins with it,
// else "board". The text after "part-" is not read; the id carries the key.
std::string part_key(const ClassAndId& path);

// The cut step's filters: copies of the paths, in order, whose class has
// "cut" and "contour_inside" and
//   held_inside_contours: "holdtabs" and no "blk-handle";
//   pocket_fully_cutouts: "pocket-fully";
//   plain_inside_contours: neither "holdtabs" nor "holdtabs-auto", and no
//     "pocket-fully" unless `include_pocket_fully`;
//   held_or_handle_contours: "holdtabs", and "blk-handle" when `handle_only`;
//   auto_tab_cutouts: "holdtabs-auto".
// outside_contours needs "cut" and the text "contour_outside" anywhere in
// the class, also inside a longer word.
std::vector<cam_client::PathDto> held_inside_contours(const std::vector<cam_client::PathDto>& paths);
std::vector<cam_client::PathDto> pocket_fully_cutouts(const std::vector<cam_client::PathDto>& paths);
std::vector<cam_client::PathDto> plain_inside_contours(const std::vector<cam_client::PathDto>& paths,
                                                       bool include_pocket_fully);
std::vector<cam_client::PathDto> held_or_handle_contours(const std::vector<cam_client::PathDto>& paths,
                                                         bool handle_only);
std::vector<cam_client::PathDto> auto_tab_cutouts(const std::vector<cam_client::PathDto>& paths);
std::vector<cam_client::PathDto> outside_contours(const std::vector<cam_client::PathDto>& paths);

// The paths whose id (empty when missing) is not in `ids`, in order; the
// others are appended to `moved` in order.
std::vector<cam_client::PathDto> split_by_ids(std::vector<cam_client::PathDto> paths, const std::set<std::string>& ids,
                                              std::vector<cam_client::PathDto>& moved);

// The text with every "." and "@" as "_", for class values in operation names.
std::string name_safe_token(std::string_view text);

}  // namespace kolvo::server
