/*
 * Extracts the values carried inside class words: block names, relief positions with their kind,
 * and depths. Block and relief words are found by walking the class word by word, while a depth is
 * found by a pattern over the whole text. Words that do not parse are skipped without an error, so
 * callers see only complete values. Listing the blocks of an owner combines the block reader with
 * the part key of each path.
 */
#include "server/cam/setup/token_readers.h"

#include <set>

#include "server/cam/nested/text_patterns.h"

namespace kolvo::server {
namespace {

std::optional<ReliefKind> relief_kind(std::string_view word) {
  if (word == "corner") return ReliefKind::Corner;
  if (word == "longwall") return ReliefKind::LongWall;
  if (word == "shortwall") return ReliefKind::ShortWall;
  return std::nullopt;
}

std::optional<ReliefMarker> relief_marker(std::string_view piece) {
  constexpr std::string_view kPrefix = "reliefcam@";
  if (!piece.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = piece.substr(kPrefix.size());
  // Splitting at the last colon turns "1:2,3:corner" into the position "1:2,3", whose x part "1:2"
  // is no number, so the word is dropped.
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<ReliefKind> kind = relief_kind(rest.substr(colon + 1));
  if (!kind) return std::nullopt;
  const std::string_view position = rest.substr(0, colon);
  const std::size_t comma = position.find(',');
  // Exactly one comma is allowed; "1,2,3" is refused rather than cut short.
  if (comma == std::string_view::npos || position.find(',', comma + 1) != std::string_view::npos)
    return std::nullopt;
  const std::optional<double> x = parse_decimal(position.substr(0, comma));
  const std::optional<double> y = parse_decimal(position.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return ReliefMarker{*x, *y, *kind};
}

}  // namespace

std::vector<ClassAndId> paths_with_class_token(const std::vector<cam_client::PathDto>& paths, std::string_view token) {
  std::vector<ClassAndId> out;
  for (const cam_client::PathDto& path : paths) {
    ClassAndId pair = class_and_id(path);
    if (class_has_token(pair.class_text, token)) out.push_back(std::move(pair));
  }
  return out;
}

std::optional<std::string> block_name(std::string_view class_text) {
  constexpr std::string_view kBlock = "blk-";
  std::size_t at = 0;
  // A bare "blk-" is passed over and the search goes on, so "cut blk- blk-x blk-y" gives "x". A
  // returned name is therefore never empty.
  while (const auto piece = next_class_token(class_text, at))
    if (piece->size() > kBlock.size() && piece->starts_with(kBlock)) return std::string(piece->substr(kBlock.size()));
  return std::nullopt;
}

std::vector<std::string> engrave_block_names(const std::vector<ClassAndId>& paths, std::string_view token,
                                             std::string_view owner) {
  // The set removes duplicates and sorts the names, so the result does not depend on path order.
  std::set<std::string> names;
  bool unblocked = false;
  for (const ClassAndId& pair : paths) {
    if (!class_has_token(pair.class_text, token) || part_key(pair) != owner) continue;
    if (std::optional<std::string> name = block_name(pair.class_text))
      names.insert(std::move(*name));
    else
      unblocked = true;
  }
  std::vector<std::string> out(names.begin(), names.end());
  // An empty entry stands for paths without a block. It cannot clash with a real name, and it
  // comes last although it would sort first.
  if (unblocked) out.emplace_back();
  return out;
}

std::vector<ReliefMarker> relief_markers(std::string_view class_text) {
  std::vector<ReliefMarker> out;
  std::size_t at = 0;
  while (const auto piece = next_class_token(class_text, at))
    if (std::optional<ReliefMarker> marker = relief_marker(*piece)) out.push_back(*marker);
  return out;
}

std::optional<double> depth_token_value(std::string_view text) {
  const std::optional<PatternMatch> match = depth_word_pattern().first_match(text);
  if (!match || !match->groups[1]) return std::nullopt;
  return parse_decimal(*match->groups[1]);
}

}  // namespace kolvo::server
