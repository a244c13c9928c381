// What the Layout tab and the sheet's overlay show of a hand-made layout:
// the cut outline of one piece as the server sends it, the palette grouped
// by scope and part, the tab's panel (labels, a count of what is left and
// what is invalid, a preview) and the turn of a placed outline into the
// sheet drawing. Validity is the server's; these rules only count and draw it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/svg_matrix.h"
#include "client/calls_layout.h"
#include "ui/core/bounded_cache.h"
#include "ui/core/path_data.h"

namespace kolvo::ui {

// One piece's cut outline in its own frame: origin at its bounding box's
// minimum corner, y up, `width` and `height` before any turn (mm).
struct PieceOutline {
  std::string piece_id;
  double width = 0.0;
  double height = 0.0;
  std::string path;  // SVG path data
  friend bool operator==(const PieceOutline&, const PieceOutline&) = default;
};

// An object {piece_id, width, height, path} (other members passed over, a
// repeated one refused, a null size read as 0) or the same four values as an
// array; nothing may follow the value.
Result<PieceOutline> decode_piece_outline(std::string_view body);

// The outlines fetched for placed pieces, by piece id, within their bound;
// each weighs its id and path data.
using PieceOutlineCache = BoundedCache<std::string, PieceOutline>;
PieceOutlineCache new_piece_outline_cache();

// One palette row: the pieces of one scope and part, in palette order.
struct PaletteGroup {
  std::string scope;
  std::string part;
  std::vector<std::string> piece_ids;
  friend bool operator==(const PaletteGroup&, const PaletteGroup&) = default;
};

// Groups keep the order in which their scope and part first appear.
std::vector<PaletteGroup> palette_groups(const std::vector<client::LayoutPiece>& palette);

// The Layout tab as the window shows it; preview coordinates lie in a 150 by
// 150 box, y down.
struct LayoutPanelModel {
  std::vector<std::string> palette_labels;
  std::string status;
  std::vector<PathPolyline> preview;
  bool manual = false;
  bool snap = true;
  friend bool operator==(const LayoutPanelModel&, const LayoutPanelModel&) = default;
};

// "{part}  ×{count}   ({scope})".
std::string palette_label(const PaletteGroup& group);

// "{n} to place · {m} invalid", with "({k} off board, {j} overlapping)"
// after it while anything is invalid.
std::string layout_status_text(const client::LayoutView& layout);

// The outline's polylines mapped through `transform`; a path that does not
// read gives none.
std::vector<PathPolyline> outline_polylines(std::string_view path, const SvgMatrix& transform);

// The outline unturned, fitted into 130 of the 150-unit preview box, centred.
std::vector<PathPolyline> outline_preview(const PieceOutline& outline);

// Where a placed outline's own-frame points land in the drawing (mm, y down):
// turned counter-clockwise by `rotation_deg` (a quarter turn or none; other
// angles draw unturned) inside its bounding box, whose minimum corner drawn
// lies at (tx, ty) with y growing downward.
SvgMatrix placed_outline_transform(std::int32_t rotation_deg, double width, double height, double tx, double ty);

}  // namespace kolvo::ui
