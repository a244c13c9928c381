/*
 * Picks imported paths by the words of their class attribute and works out which part owns each
 * one. The path filters differ only in the predicate they hand to one shared helper, which copies
 * matching paths and keeps their order. Word searches step through the class text with a local
 * cursor, so no state outlives a call. Splitting by id is the one operation that moves paths
 * instead of copying them.
 */
#include "server/cam/setup/class_filters.h"

#include <functional>

namespace kolvo::server {
namespace {

std::string attribute(const cam_client::PathDto& path, const char* key) {
  const auto it = path.attributes.find(key);
  return it == path.attributes.end() ? std::string() : it->second;
}

// The view given to `keep` points into a temporary that dies at the end of the condition, so a
// predicate must not store it.
std::vector<cam_client::PathDto> filtered(const std::vector<cam_client::PathDto>& paths,
                                          const std::function<bool(std::string_view)>& keep) {
  std::vector<cam_client::PathDto> out;
  for (const cam_client::PathDto& path : paths)
    if (keep(class_and_id(path).class_text)) out.push_back(path);
  return out;
}

// Both words must match whole and may come in either order, so "cutter" does not count as "cut".
bool is_inside_cut(std::string_view c) { return class_has_token(c, "cut") && class_has_token(c, "contour_inside"); }

}  // namespace

std::optional<std::string_view> token_with_prefix(std::string_view class_text, std::string_view prefix) {
  std::size_t at = 0;
  while (const auto piece = next_class_token(class_text, at))
    if (piece->starts_with(prefix)) return piece;
  return std::nullopt;
}

ClassAndId class_and_id(const cam_client::PathDto& path) { return {attribute(path, "class"), attribute(path, "id")}; }

std::string part_key(const ClassAndId& path) {
  constexpr std::string_view kPart = "part-";
  std::size_t at = 0;
  while (const auto piece = next_class_token(path.class_text, at)) {
    // The length test makes a bare "part-" count as no part.
    if (piece->size() > kPart.size() && piece->starts_with(kPart)) {
      const std::string_view id = path.id;
      // Class "part-A" with id "A1-7" gives "A1". Without a hyphen, find returns npos and substr
      // takes the whole id. An empty id gives an empty key, not "board".
      return std::string(id.substr(0, id.find('-')));
    }
  }
  return "board";
}

std::vector<cam_client::PathDto> held_inside_contours(const std::vector<cam_client::PathDto>& paths) {
  return filtered(paths, [](std::string_view c) {
    return is_inside_cut(c) && class_has_token(c, "holdtabs") && !class_has_token(c, "blk-handle");
  });
}

std::vector<cam_client::PathDto> pocket_fully_cutouts(const std::vector<cam_client::PathDto>& paths) {
  return filtered(paths, [](std::string_view c) { return is_inside_cut(c) && class_has_token(c, "pocket-fully"); });
}

std::vector<cam_client::PathDto> plain_inside_contours(const std::vector<cam_client::PathDto>& paths,
                                                       bool include_pocket_fully) {
  return filtered(paths, [&](std::string_view c) {
    // Words are compared whole, so "holdtabs" does not cover "holdtabs-auto" and each needs its
    // own test.
    return is_inside_cut(c) && !class_has_token(c, "holdtabs") && !class_has_token(c, "holdtabs-auto") &&
           (include_pocket_fully || !class_has_token(c, "pocket-fully"));
  });
}

std::vector<cam_client::PathDto> held_or_handle_contours(const std::vector<cam_client::PathDto>& paths,
                                                         bool handle_only) {
  return filtered(paths, [&](std::string_view c) {
    return is_inside_cut(c) && class_has_token(c, "holdtabs") && (!handle_only || class_has_token(c, "blk-handle"));
  });
}

std::vector<cam_client::PathDto> auto_tab_cutouts(const std::vector<cam_client::PathDto>& paths) {
  return filtered(paths, [](std::string_view c) { return is_inside_cut(c) && class_has_token(c, "holdtabs-auto"); });
}

std::vector<cam_client::PathDto> outside_contours(const std::vector<cam_client::PathDto>& paths) {
  return filtered(paths, [](std::string_view c) {
    // The substring search accepts longer words such as "contour_outside-extra", while "cut" must
    // still be a whole word.
    return class_has_token(c, "cut") && c.find("contour_outside") != std::string_view::npos;
  });
}

std::vector<cam_client::PathDto> split_by_ids(std::vector<cam_client::PathDto> paths, const std::set<std::string>& ids,
                                              std::vector<cam_client::PathDto>& moved) {
  std::vector<cam_client::PathDto> kept;
  for (cam_client::PathDto& path : paths) {
    // The id is copied out before the path is moved. A path without an id reads as empty, so an
    // empty string in `ids` picks it.
    if (ids.contains(attribute(path, "id")))
      moved.push_back(std::move(path));
    else
      kept.push_back(std::move(path));
  }
  return kept;
}

// Different texts can give the same result: "a.b" and "a@b" both become "a_b", so it is no unique
// key.
std::string name_safe_token(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '.' || c == '@') c = '_';
  return out;
}

}  // namespace kolvo::server
