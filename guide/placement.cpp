/*
 * Places parts for two pictures of the guide. For the parts as cut, the marked cut pieces are
 * nested on boards, each nested piece gets a frame from its placement in the board drawing, and
 * the exploded parts pick up those frames by name before they are set beside the exploded item.
 * For the finished item, the product's assembly is turned to its front or mirrored, and stood up
 * when the cut list holds a single piece. Names link the two lists in the first path, so the
 * numbering of equal names has to agree on both sides.
 */
#include "guide/placement.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "assembly/guide_view_parts.h"
#include "document/settings/machining_settings.h"
#include "job/nest_parts.h"

namespace kolvo::guide {
namespace {

using part::Bounds3;
using part::Frame3;

Error nest_error(const nest::NestError& e) { return Error(e.text()); }

struct BoardSize {
  double width = 0.0;   // x, mm
  double length = 0.0;  // y, mm
};

// The board of `width` by `length`, grown where a piece as it lies (its
// outline's bounds) would not fit inside margins of `keep` and the board's
// marked corner.
BoardSize board_for_every_part(std::span<const part::SharedCutListEntry> pieces, double width, double length,
                               double keep) {
  // Room beyond the margins for the datum corner and its label the nest keeps
  // clear in a board's corner.
  constexpr double kCornerRoom = 40.0;
  BoardSize board{width, length};
  // Each side only ever grows. With `keep` 5, a piece 120 by 80 asks for 120 + 10 + 40 = 170 by
  // 130, so a 100 by 200 board becomes 170 by 200.
  for (const part::SharedCutListEntry& entry : pieces) {
    const geometry::Rect& box = entry.geometry->outline.bounds();
    const double across = box.max_x - box.min_x;
    const double along = box.max_y - box.min_y;
    // An outline without finite bounds gives no size to fit, and an infinite one would make the
    // whole board infinite.
    if (!std::isfinite(across) || !std::isfinite(along)) continue;
    board.width = std::fmax(board.width, across + 2.0 * keep + kCornerRoom);
    board.length = std::fmax(board.length, along + 2.0 * keep + kCornerRoom);
  }
  return board;
}

}  // namespace

std::vector<std::string> unique_piece_names(std::span<const std::string> names) {
  std::map<std::string, std::size_t> total;
  // The totals are needed before any name is written, because the first of several equal names
  // already takes a suffix: side, lid, side become side_0, lid, side_1.
  for (const std::string& name : names) ++total[name];
  std::map<std::string, std::size_t> seen;
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    const std::size_t before = seen[name]++;
    out.push_back(total[name] == 1 ? name : name + "_" + std::to_string(before));
  }
  return out;
}

Frame3 laid_out_frame(const SvgMatrix& affine, double height, double thickness) {
  // The drawing's y runs down and the frame's runs up, so f is taken from the height and b and d
  // change sign: height 100 and f 30 put the origin at y = 70. The origin lies at z = thickness
  // with w pointing down, which brings the far side of the piece to z = 0.
  return Frame3{{affine.e, height - affine.f, thickness}, {affine.a, -affine.b, 0}, {affine.c, -affine.d, 0}, {0, 0, -1}};
}

Result<std::vector<PlacedPart>> lay_out_parts_as_cut(const product::Product& product,
                                                     const product::Settings& settings) {
  KOLVO_TRY(const std::optional<std::vector<PlacedPart>> exploded, assembly::guide_view_parts(product, settings));
  if (!exploded) return fail(std::string(product.id()) + ": no parts as cut");
  return lay_out_parts_as_cut(product, settings, *exploded);
}

Result<std::vector<PlacedPart>> lay_out_parts_as_cut(const product::Product& product,
                                                     const product::Settings& settings,
                                                     std::span<const PlacedPart> exploded) {
  const std::string id(product.id());
  double upper_x = 0.0;
  double upper_y = 0.0;
  if (!exploded.empty()) {
    // The largest upper ends, whatever their sign.
    upper_x = -std::numeric_limits<double>::infinity();
    upper_y = -std::numeric_limits<double>::infinity();
    // Starting from minus infinity lets an item lying wholly at negative coordinates keep its
    // negative upper end, where a start of 0 would hide it. A side that is still infinite
    // afterwards counts as 0.
    for (const PlacedPart& p : exploded) {
      const Bounds3 b = part::placed_part_bounds_3d(p);
      if (!std::isnan(b.max[0])) upper_x = std::fmax(upper_x, b.max[0]);
      if (!std::isnan(b.max[1])) upper_y = std::fmax(upper_y, b.max[1]);
    }
    if (std::isinf(upper_x)) upper_x = 0.0;
    if (std::isinf(upper_y)) upper_y = 0.0;
  }
  const double reach = upper_x + upper_y;

  job::JobNest nest;
  {
    // The nest's copies share the pieces built here: a vented item's pieces
    // are megabytes, and the nest only reads them.
    std::vector<part::SharedCutListEntry> marked;
    {
      // The geometry moves into shared pointers once, and `marked` stays alive through both
      // nesting runs, since the second run lays out the same pieces again.
      KOLVO_TRY(std::vector<part::CutListEntry> built, product.cut_pieces_with_tab_marks(settings));
      marked.reserve(built.size());
      for (part::CutListEntry& entry : built)
        marked.push_back({std::make_shared<const part::PartGeometry>(std::move(entry.geometry)), entry.quantity});
    }
    const double width = document::sheet_width_setting(settings);
    const double length = document::sheet_length_setting(settings);
    const double keep = document::keep_stock_setting(settings);
    auto nested = job::nest_shared_parts(marked, width, length, keep);
    if (!nested) return fail(nest_error(nested.error()));
    nest = std::move(*nested);
    if (!nest.unplaced.empty()) {
      // This nest only draws the parts for the guide. It keeps the parts'
      // spacing round the board's edge, where the job's own nest keeps the
      // cut width and the clamping border, so a part that the job cuts can
      // find no place here. The picture then takes boards large enough for
      // every part rather than failing the guide.
      const BoardSize grown = board_for_every_part(marked, width, length, keep);
      auto again = job::nest_shared_parts(marked, grown.width, grown.length, keep);
      if (!again) return fail(nest_error(again.error()));
      nest = std::move(*again);
    }
  }
  if (!nest.unplaced.empty()) return fail(id + ": a part fits on no board");

  std::vector<std::string> names;
  names.reserve(nest.parts.size());
  // A piece without geometry still adds an empty name, so that index k means the same piece in
  // `names`, `nest.parts` and `slots`.
  for (const part::JobPart& piece : nest.parts) names.push_back(piece.geometry ? piece.geometry->name : "");
  const std::vector<std::string> piece_names = unique_piece_names(names);

  // Sizes come from the nest and not from the settings, because the second run may have used grown
  // boards.
  const double W = nest.sheet.width;
  const double L = nest.sheet.length;
  const double g = nest.sheet.keep_stock;
  const exporting::SheetGrid grid = exporting::sheet_grid(nest.boards.size());
  // The gap lies only between rows: 2 rows of 600 with a gap of 5 give 1205. laid_out_frame needs
  // this full height to turn the drawing upside up.
  const double height = static_cast<double>(grid.rows) * L + static_cast<double>(grid.rows - 1) * g;
  auto placements = exporting::board_layout_view(nest.parts, nest.boards, W, L, g);
  if (!placements) return fail(nest_error(placements.error()));
  // A piece that gets no placement keeps an empty slot, which the name search below reports as not
  // nested.
  std::vector<std::optional<Frame3>> slots(nest.parts.size());
  for (const exporting::PartPlacement& placement : *placements) {
    if (placement.index < 0 || static_cast<std::size_t>(placement.index) >= nest.parts.size()) {
      return fail("no part " + std::to_string(placement.index));
    }
    const auto k = static_cast<std::size_t>(placement.index);
    slots[k] = laid_out_frame(placement.affine, height, nest.parts[k].geometry->thickness);
  }

  std::vector<PlacedPart> laid;
  laid.reserve(exploded.size());
  // The result follows the exploded parts, not the nest: a nested piece with no exploded part of
  // its name is left out, while an exploded part without a nested piece fails the whole layout.
  for (const PlacedPart& p : exploded) {
    std::size_t k = 0;
    while (k < piece_names.size() && piece_names[k] != p.name) ++k;
    if (k == piece_names.size() || !slots[k]) return fail(p.name + " is not nested");
    laid.push_back(PlacedPart{p.name, p.part, *slots[k]});
  }
  return assembly::place_beside(assembly::order_copies_by_position(laid), exploded, reach);
}

Result<bool> is_single_piece(const product::Product& product, const product::Settings& settings) {
  KOLVO_TRY(const std::vector<part::CutListEntry> pieces, product.cut_pieces(settings));
  std::uint64_t total = 0;
  // Copies count, not entries: one entry of quantity 2 is not a single piece, and neither is an
  // empty cut list.
  for (const part::CutListEntry& entry : pieces) total += entry.quantity;
  return total == 1;
}

std::vector<PlacedPart> stand_single_piece(std::span<const PlacedPart> parts) {
  if (parts.empty()) return {};
  std::size_t chosen = 0;
  double largest = -1.0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const double area = std::fabs(parts[k].part->outline.signed_area());
    // The sign of the area is dropped before comparing. Of equal areas the last one wins, and the
    // start of -1 lets a piece of zero area be chosen.
    if (area >= largest) {
      largest = area;
      chosen = k;
    }
  }
  const Frame3& f = parts[chosen].frame;
  Frame3 turn;
  // A level w means the piece already stands, so it only turns about z until w points along -x.
  // For w = (0, -1, 0) the angle is a quarter turn, which takes w to (-1, 0, 0). At an angle of
  // about 0 the parts come back unmoved, without the shift to the origin below.
  if (std::fabs(f.w[2]) < 1e-6) {
    const double a = std::atan2(-f.w[1], -f.w[0]);
    if (std::fabs(a) < 1e-6) return part::clone_placed_parts(parts);
    turn = Frame3{{0, 0, 0}, {std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  } else {
    // Any other piece is tipped up: z goes to x, and the level direction of its v goes to z. With
    // v = (0, 1, 0), x goes to y and y goes to z.
    double ux = f.v[0];
    double uy = f.v[1];
    const double length = std::hypot(ux, uy);
    // A v with almost no level length gives no direction to divide out, so x stands in for it.
    if (length < 1e-12) {
      ux = 1;
      uy = 0;
    } else {
      ux /= length;
      uy /= length;
    }
    turn = Frame3{{0, 0, 0}, {0, uy, ux}, {0, -ux, uy}, {1, 0, 0}};
  }
  // All the parts take the turn found for the chosen one, and later one common shift, so they keep
  // their places relative to each other.
  std::vector<PlacedPart> turned = part::transform_placed_parts(parts, turn);
  part::Vec3 low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
  for (const PlacedPart& p : turned) {
    const Bounds3 b = part::placed_part_bounds_3d(p);
    for (int k = 0; k < 3; ++k) {
      if (!std::isnan(b.min[k])) low[k] = std::fmin(low[k], b.min[k]);
    }
  }
  for (double& v : low) {
    if (std::isinf(v)) v = 0.0;
  }
  return part::transform_placed_parts(turned, Frame3{{-low[0], -low[1], -low[2]}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
}

Result<std::optional<std::vector<PlacedPart>>> assembled_view_placement(
    const product::Product& product, const product::Settings& settings,
    const std::vector<std::shared_ptr<const product::Decal>>& decals) {
  KOLVO_TRY(const std::optional<product::PlacedParts> shared, product.assembly_with_decals(settings, decals));
  if (!shared) return std::optional<std::vector<PlacedPart>>();
  std::vector<PlacedPart> parts;
  parts.reserve(shared->size());
  for (const auto& p : *shared) {
    if (p) parts.push_back(*p);
  }
  const std::optional<part::Vec3> front = product.front();
  parts = front ? part::turn_parts_to_view(parts, (*front)[0], (*front)[1]) : part::mirror_placed_parts_x(parts);
  // This counts cut pieces, not the entries of `parts`, which come from the assembly with its
  // decals.
  KOLVO_TRY(const bool single, is_single_piece(product, settings));
  if (!single) return std::optional(std::move(parts));
  return std::optional(stand_single_piece(parts));
}

}  // namespace kolvo::guide
