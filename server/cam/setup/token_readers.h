// Readers of the valued class words of imported paths. Malformed words are
// passed over; the callers decide what an empty answer means.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/records/path.h"
#include "server/cam/setup/class_filters.h"

namespace kolvo::server {

// The relief kinds are the CAM application's modifier styles; class words
// give only Corner, LongWall and ShortWall.
using ReliefKind = cam_client::ModifierStyle;

struct ReliefMarker {
  double x = 0.0;
  double y = 0.0;
  ReliefKind kind = ReliefKind::Corner;
  friend bool operator==(const ReliefMarker&, const ReliefMarker&) = default;
};

// The (class, id) of the paths whose class has `token`, in path order.
std::vector<ClassAndId> paths_with_class_token(const std::vector<cam_client::PathDto>& paths, std::string_view token);

// The first word longer than "blk-" that begins with it, without the prefix.
std::optional<std::string> block_name(std::string_view class_text);

// The blocks of the engravings of owner `owner` (its part key, or "board")
// whose class has `token`: the names in byte order, each once, then one
// empty text when some such engraving has no block.
std::vector<std::string> engrave_block_names(const std::vector<ClassAndId>& paths, std::string_view token,
                                             std::string_view owner);

// One marker per word "reliefcam@{x},{y}:{kind}" in word order: the position
// and kind split at the last ":", exactly one "," in the position, x and y
// decimal numbers as written, kind exactly "corner", "longwall" or
// "shortwall". Other words are passed over.
std::vector<ReliefMarker> relief_markers(std::string_view class_text);

// The number of the first "depth@{digits}[.{digits}]" that starts a word
// (no word character before it), or none.
std::optional<double> depth_token_value(std::string_view text);

}  // namespace kolvo::server
