/*
 * Decodes piece outlines from JSON, groups and counts a layout for display, and maps outline paths
 * into drawing coordinates. decode_piece_outline picks a reader by the first JSON kind, and both
 * readers share outline_size for the two sizes. For drawing, outline_preview builds a matrix for
 * the preview box and passes it to outline_polylines, which parses the path and maps each point;
 * placed_outline_transform builds the matrix for a piece on the sheet. The matrices flip y, since
 * outlines count it upward and drawings downward.
 */
#include "ui/core/layout_views.h"

#include <cmath>
#include <optional>
#include <utility>

#include "api_model/json_reader.h"

namespace kolvo::ui {

namespace {

// One polyline point, for `SvgMatrix::apply`.
struct OutlinePoint {
  double x;
  double y;
};

// A size member: a number, or null read as 0.
Result<double> outline_size(api_model::JsonReader& in) {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind == api_model::JsonKind::Null) {
    // The null has only been peeked at, so it must be consumed before the reader can go on to the
    // next member.
    KOLVO_TRY_STATUS(in.read_null());
    return 0.0;
  }
  return in.read_number();
}

Result<PieceOutline> outline_from_array(api_model::JsonReader& in) {
  PieceOutline outline;
  KOLVO_TRY_STATUS(in.begin_array());
  for (int i = 0; i < 4; ++i) {
    KOLVO_TRY(bool more, in.next_element());
    // The index equals the count of values read so far: an array that ends after three reports
    // length 3.
    if (!more) return in.fail_here("invalid length " + std::to_string(i) + ", expected a piece outline of 4 values");
    if (i == 0) {
      KOLVO_TRY_STATUS(in.read_string_into(outline.piece_id));
    } else if (i == 3) {
      KOLVO_TRY_STATUS(in.read_string_into(outline.path));
    } else {
      KOLVO_TRY(double size, outline_size(in));
      (i == 1 ? outline.width : outline.height) = size;
    }
  }
  // A fifth step is needed even after four good values, to make sure that the array ends there.
  KOLVO_TRY(bool extra, in.next_element());
  if (extra) return in.fail_here("trailing elements, expected a piece outline of 4 values");
  return outline;
}

Result<PieceOutline> outline_from_object(api_model::JsonReader& in) {
  PieceOutline outline;
  KOLVO_TRY_STATUS(in.begin_object());
  bool seen[4] = {false, false, false, false};
  static constexpr std::string_view kNames[4] = {"piece_id", "width", "height", "path"};
  while (true) {
    KOLVO_TRY(std::optional<std::string> key, in.next_key());
    if (!key) break;
    int member = -1;
    for (int i = 0; i < 4; ++i)
      if (*key == kNames[i]) member = i;
    if (member < 0) {
      KOLVO_TRY_STATUS(in.skip_value());
      continue;
    }
    // Refused before the value is read, so a repeat cannot overwrite the first one.
    if (seen[member]) return in.fail_at(in.key_offset(), "duplicate field `" + *key + "`");
    seen[member] = true;
    if (member == 0) {
      KOLVO_TRY_STATUS(in.read_string_into(outline.piece_id));
    } else if (member == 3) {
      KOLVO_TRY_STATUS(in.read_string_into(outline.path));
    } else {
      KOLVO_TRY(double size, outline_size(in));
      (member == 1 ? outline.width : outline.height) = size;
    }
  }
  // Reports the first absent name in the order of kNames, whatever order the body used. A null
  // width counts as seen; an absent one fails.
  for (int i = 0; i < 4; ++i)
    if (!seen[i]) return in.fail_here("missing field `" + std::string(kNames[i]) + "`");
  return outline;
}

}  // namespace

Result<PieceOutline> decode_piece_outline(std::string_view body) {
  api_model::JsonReader in(body);
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  Result<PieceOutline> outline = kind == api_model::JsonKind::Array    ? outline_from_array(in)
                                 : kind == api_model::JsonKind::Object ? outline_from_object(in)
                                                                       : Result<PieceOutline>(in.invalid_type("a piece outline"));
  if (!outline) return outline;
  // Runs only after a good outline, so an error inside it is reported ahead of anything that
  // follows it.
  KOLVO_TRY_STATUS(in.finish());
  return outline;
}

std::vector<PaletteGroup> palette_groups(const std::vector<client::LayoutPiece>& palette) {
  std::vector<PaletteGroup> groups;
  for (const client::LayoutPiece& piece : palette) {
    PaletteGroup* found = nullptr;
    for (PaletteGroup& group : groups) {
      if (group.scope == piece.scope && group.part == piece.part) {
        found = &group;
        break;
      }
    }
    // The pointer from emplace_back is used at once and looked up anew for the next piece, since a
    // growing vector may move its groups.
    if (found == nullptr) found = &groups.emplace_back(PaletteGroup{piece.scope, piece.part, {}});
    found->piece_ids.push_back(piece.piece_id.text());
  }
  return groups;
}

std::string palette_label(const PaletteGroup& group) {
  return group.part + "  \u00D7" + std::to_string(group.piece_ids.size()) + "   (" + group.scope + ")";
}

std::string layout_status_text(const client::LayoutView& layout) {
  std::size_t invalid = 0, off_board = 0, overlapping = 0, in_border = 0, too_close = 0;
  for (const client::LayoutPlacement& placement : layout.placements) {
    if (placement.valid) continue;
    ++invalid;
    // The first two reasons are searched for within the text, the other two must be the whole of
    // it. One placement naming both off_board and collision counts in each, so the details can add
    // up to more than the invalid count.
    if (placement.invalid_reason.find("off_board") != std::string::npos) ++off_board;
    if (placement.invalid_reason.find("collision") != std::string::npos) ++overlapping;
    if (placement.invalid_reason == "in_border") ++in_border;
    if (placement.invalid_reason == "too_close") ++too_close;
  }
  std::string text =
      std::to_string(layout.unplaced.size()) + " to place \u00B7 " + std::to_string(invalid) + " invalid";
  if (invalid == 0) return text;
  std::string details;
  if (off_board > 0) details = std::to_string(off_board) + " off board";
  if (overlapping > 0) details += (details.empty() ? "" : ", ") + std::to_string(overlapping) + " overlapping";
  if (in_border > 0) details += (details.empty() ? "" : ", ") + std::to_string(in_border) + " in the border";
  if (too_close > 0) details += (details.empty() ? "" : ", ") + std::to_string(too_close) + " too close";
  if (!details.empty()) text += " (" + details + ")";
  return text;
}

std::vector<PathPolyline> outline_polylines(std::string_view path, const SvgMatrix& transform) {
  Result<std::vector<PathPolyline>> lines = parse_path_data(path, 0.05);
  if (!lines) return {};
  for (PathPolyline& line : *lines) {
    // Clears the lowest bit, so 7 numbers become 6: the loop reads pairs and would run past the
    // end on an odd count.
    line.resize(line.size() & ~std::size_t{1});
    for (std::size_t i = 0; i < line.size(); i += 2) {
      const OutlinePoint mapped = transform.apply(OutlinePoint{line[i], line[i + 1]});
      line[i] = mapped.x;
      line[i + 1] = mapped.y;
    }
  }
  return std::move(*lines);
}

std::vector<PathPolyline> outline_preview(const PieceOutline& outline) {
  const double w = outline.width;
  const double h = outline.height;
  // A size that is not a number takes no part in the larger one.
  double m = 0.0;
  if (!std::isnan(w)) m = w;
  if (!std::isnan(h) && (std::isnan(m) || h > m)) m = h;
  // The larger side becomes 130 units; without a positive size the scale is 1. A 260 by 130 piece
  // gets s = 0.5 and offsets 10 and 107.5, so it covers x 10 to 140 and y 42.5 to 107.5, centred
  // on 75.
  const double s = m > 0 ? 130.0 / m : 1.0;
  return outline_polylines(outline.path, SvgMatrix{s, 0.0, 0.0, -s, (150.0 - s * w) / 2.0, (150.0 + s * h) / 2.0});
}

SvgMatrix placed_outline_transform(std::int32_t rotation_deg, double w, double h, double tx, double ty) {
  std::int32_t r = rotation_deg % 360;
  // The remainder keeps the sign in C++, so -90 is brought to 270 here.
  if (r < 0) r += 360;
  // Each case shifts the turned box back so that it starts at tx and ends at ty, its lower edge as
  // drawn. With w 40, h 20, tx 100 and ty 200, a turn of 90 sends the own origin to (120, 200) and
  // (40, 0) to (120, 160), so the box covers x 100 to 120 and y 160 to 200.
  switch (r) {
    case 90:
      return {0.0, -1.0, -1.0, 0.0, tx + h, ty};
    case 180:
      return {-1.0, 0.0, 0.0, 1.0, tx + w, ty - h};
    case 270:
      return {0.0, 1.0, 1.0, 0.0, tx, ty - w};
    default:
      return {1.0, 0.0, 0.0, -1.0, tx, ty};
  }
}

PieceOutlineCache new_piece_outline_cache() {
  return PieceOutlineCache(kPieceOutlineCacheBound, [](const std::string& key, const PieceOutline& outline) {
    // Text lengths are added to the fixed struct size because sizeof does not grow with the path;
    // the id counts twice, as key and as member.
    return sizeof(PieceOutline) + key.size() + outline.piece_id.size() + outline.path.size();
  });
}

}  // namespace kolvo::ui
