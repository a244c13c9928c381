#include "job/layout_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/float_text.h"
#include "base/parallel_map.h"
#include "base/given_number.h"
#include "job/outline_overlap.h"
#include "nest/nest_engine.h"
#include "part/part_geometry.h"
#include "part/polygon_moves.h"
#include "part/polygon_parts.h"

namespace kolvo::job {

using geometry::Polygon;
using geometry::Rect;
using nest::NestError;

namespace {

constexpr double kOnBoardSlack = 1e-6;
constexpr double kOverlapSlack = 1e-6;

// One pose of a known piece while the layout is judged.
struct PlacedOutline {
  const ManualPlacement* pose = nullptr;
  const part::JobPart* piece = nullptr;
  Rect bounds;
  nest::Ring ring;
  bool on_board = false;
  bool in_border = false;
};

// Within the board grown by the slack; every comparison is false for a NaN.
bool lies_on_board(const Rect& b, double width, double length) {
  return b.min_x >= -kOnBoardSlack && b.min_y >= -kOnBoardSlack && width + kOnBoardSlack >= b.max_x &&
         length + kOnBoardSlack >= b.max_y;
}

bool has_nan(const Rect& b) {
  return std::isnan(b.min_x) || std::isnan(b.min_y) || std::isnan(b.max_x) || std::isnan(b.max_y);
}

// The bounding boxes overlap by more than the slack on both axes.
bool boxes_overlap(const Rect& i, const Rect& j) {
  return j.max_x - kOverlapSlack > i.min_x && i.max_x - kOverlapSlack > j.min_x && j.max_y - kOverlapSlack > i.min_y &&
         i.max_y - kOverlapSlack > j.min_y;
}

Result<Polygon, NestError> posed_outline(const Polygon& outline, const ManualPlacement& pose) {
  // Four quarter turns give back every coordinate exactly (only signs swap),
  // so the count is taken modulo 4.
  const auto turns = static_cast<unsigned>(pose_turns(pose.rotation)) & 3u;
  KOLVO_TRY(Polygon turned, nest::nest_result(part::turned_quarters(outline, turns)));
  const Rect& b = turned.bounds();
  return nest::nest_result(part::translated_polygon(turned, pose.x - b.min_x, pose.y - b.min_y));
}

// The outlines with finite bounds, board by board in order of least x: the
// order both sweeps over pairs walk.
std::vector<std::size_t> sweep_order(const std::vector<PlacedOutline>& placed) {
  std::vector<std::size_t> order;
  order.reserve(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i)
    if (!has_nan(placed[i].bounds)) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const PlacedOutline& p = placed[a];
    const PlacedOutline& q = placed[b];
    if (p.pose->board != q.pose->board) return p.pose->board < q.pose->board;
    return p.bounds.min_x < q.bounds.min_x;
  });
  return order;
}

// The piece ids of every pair of outlines on one board that overlap, among
// the pairs whose boxes pass `boxes_overlap`, found by a sweep in order of
// least x. An outline with a NaN bound passes no box test.
std::set<std::string> overlapping_ids(const std::vector<PlacedOutline>& placed) {
  const std::vector<std::size_t> order = sweep_order(placed);
  std::set<std::string> ids;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const PlacedOutline& i = placed[order[k]];
    for (std::size_t m = k + 1; m < order.size(); ++m) {
      const PlacedOutline& j = placed[order[m]];
      // Later outlines start further right: once one starts past i's right
      // side (less the slack), none can overlap i.
      if (j.pose->board != i.pose->board || !(i.bounds.max_x - kOverlapSlack > j.bounds.min_x)) break;
      if (!boxes_overlap(i.bounds, j.bounds)) continue;
      // The earlier pose's ring first, as a pairwise walk in pose order would.
      const bool i_first = order[k] < order[m];
      if (rings_overlap(i_first ? i.ring : j.ring, i_first ? j.ring : i.ring)) {
        ids.insert(i.pose->piece);
        ids.insert(j.pose->piece);
      }
    }
  }
  return ids;
}

// A bound with two decimals, or, past any board by far, in the exponent form
// a refusal quotes such numbers in (1e308 is no 309-digit text).
std::string bound_text(double value) {
  return std::fabs(value) >= 1e15 ? format_given(value) : format_fixed(value, 2);
}

std::string outside_message(std::string_view label, std::size_t panel, double width, double length, const Rect& b) {
  return std::string(label) + " on panel " + std::to_string(panel) + " extends outside the " + format_fixed(width, 0) +
         " × " + format_fixed(length, 0) + " mm board (bounds x[" + bound_text(b.min_x) + ", " + bound_text(b.max_x) +
         "] y[" + bound_text(b.min_y) + ", " + bound_text(b.max_y) + "])";
}

bool outside_board(const Rect& b, double width, double length) {
  // Written so that a NaN bound counts as outside.
  return !(b.min_x >= -kOnBoardSlack) || !(b.min_y >= -kOnBoardSlack) || !(b.max_x <= width + kOnBoardSlack) ||
         !(b.max_y <= length + kOnBoardSlack);
}

// The least and greatest coordinates of the mark's points, NaN coordinates
// left out; a mark with no usable coordinate fails with the polygon library's
// rectangle sentence.
Result<Rect, NestError> mark_bounds(const document::BoardMark& mark) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Rect b{kInf, kInf, -kInf, -kInf};
  for (const geometry::Point& p : mark.path.vertices) {
    if (!std::isnan(p.x)) {
      b.min_x = std::min(b.min_x, p.x);
      b.max_x = std::max(b.max_x, p.x);
    }
    if (!std::isnan(p.y)) {
      b.min_y = std::min(b.min_y, p.y);
      b.max_y = std::max(b.max_y, p.y);
    }
  }
  if (b.min_x > b.max_x)
    return fail(NestError::from_message("minX (" + format_debug(b.min_x) + ") must be <= maxX (" +
                                        format_debug(b.max_x) + ")"));
  if (b.min_y > b.max_y)
    return fail(NestError::from_message("minY (" + format_debug(b.min_y) + ") must be <= maxY (" +
                                        format_debug(b.max_y) + ")"));
  return b;
}

}  // namespace

namespace {

// The least distance between two points of the segments [a, b] and [c, d],
// which do not cross.
double segments_apart(geometry::Point a, geometry::Point b, geometry::Point c, geometry::Point d) {
  const auto to_segment = [](geometry::Point p, geometry::Point s, geometry::Point e) {
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double along = dx * dx + dy * dy;
    double t = along > 0.0 ? ((p.x - s.x) * dx + (p.y - s.y) * dy) / along : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.x + t * dx), p.y - (s.y + t * dy));
  };
  return std::min({to_segment(a, c, d), to_segment(b, c, d), to_segment(c, a, b), to_segment(d, a, b)});
}

// Whether two rings that do not overlap come nearer each other than `gap`.
bool rings_nearer_than(const nest::Ring& p, const nest::Ring& q, double gap) {
  if (p.size() < 2 || q.size() < 2) return false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const geometry::Point a = p[i], b = p[(i + 1) % p.size()];
    for (std::size_t j = 0; j < q.size(); ++j)
      if (segments_apart(a, b, q[j], q[(j + 1) % q.size()]) < gap - kOverlapSlack) return true;
  }
  return false;
}

nest::Ring strip_ring(const nest::KeepOut& k) {
  return {{k.x, k.y}, {k.x + k.width, k.y}, {k.x + k.width, k.y + k.length}, {k.x, k.y + k.length}};
}

// The ids of the pieces nearer another of their board than `gap`, of the
// pairs that do not overlap; the same sweep as overlapping_ids, its boxes
// grown by the gap.
std::set<std::string> too_close_ids(const std::vector<PlacedOutline>& placed, const std::set<std::string>& overlapping,
                                    double gap) {
  std::set<std::string> ids;
  if (!(gap > 0.0)) return ids;
  const std::vector<std::size_t> order = sweep_order(placed);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const PlacedOutline& i = placed[order[k]];
    const Rect grown{i.bounds.min_x - gap, i.bounds.min_y - gap, i.bounds.max_x + gap, i.bounds.max_y + gap};
    for (std::size_t m = k + 1; m < order.size(); ++m) {
      const PlacedOutline& j = placed[order[m]];
      if (j.pose->board != i.pose->board || !(grown.max_x - kOverlapSlack > j.bounds.min_x)) break;
      if (!boxes_overlap(grown, j.bounds)) continue;
      if (overlapping.contains(i.pose->piece) && overlapping.contains(j.pose->piece)) continue;
      if (rings_nearer_than(i.ring, j.ring, gap)) {
        ids.insert(i.pose->piece);
        ids.insert(j.pose->piece);
      }
    }
  }
  return ids;
}

Result<LayoutCheck, NestError> judged_layout(std::span<const part::JobPart> pieces,
                                             std::span<const ManualPlacement> placements, double width,
                                             double length, const SheetLayout* sheet) {
  std::map<std::string_view, const part::JobPart*> index;
  for (const part::JobPart& piece : pieces) index.insert_or_assign(piece.label, &piece);

  std::vector<PlacedOutline> placed;
  placed.reserve(placements.size());
  for (const ManualPlacement& pose : placements) {
    const auto found = index.find(pose.piece);
    if (found == index.end()) continue;
    const part::JobPart& piece = *found->second;
    if (piece.geometry == nullptr) return fail(NestError::input("no part " + piece.label));
    PlacedOutline entry;
    entry.pose = &pose;
    entry.piece = &piece;
    if (!std::isfinite(pose.x) || !std::isfinite(pose.y)) {
      // No outline can be moved there (the polygon library refuses a point
      // that is not finite): the pose is off its board and overlaps nothing,
      // rather than one bad pose failing the verdict on all the others.
      constexpr double kNoBound = std::numeric_limits<double>::quiet_NaN();
      entry.bounds = Rect{kNoBound, kNoBound, kNoBound, kNoBound};
      placed.push_back(std::move(entry));
      continue;
    }
    KOLVO_TRY(Polygon outline, posed_outline(piece.geometry->outline, pose));
    entry.bounds = outline.bounds();
    entry.on_board = pose_board_in_range(pose) && lies_on_board(entry.bounds, width, length);
    KOLVO_TRY(entry.ring, nest::polygon_points(outline));
    if (sheet != nullptr && entry.on_board) {
      const double margin = sheet->cut_plus_edge - kOnBoardSlack;
      const Rect& b = entry.bounds;
      entry.in_border = !(b.min_x >= margin && b.min_y >= margin && width - margin >= b.max_x &&
                          length - margin >= b.max_y);
      for (std::size_t k = sheet->mark_keep_outs + sheet->pin_keep_outs; k < sheet->keep_outs.size() && !entry.in_border;
           ++k)
        entry.in_border = rings_overlap(entry.ring, strip_ring(sheet->keep_outs[k])) ||
                          rings_overlap(strip_ring(sheet->keep_outs[k]), entry.ring);
    }
    placed.push_back(std::move(entry));
  }

  const std::set<std::string> overlapping = overlapping_ids(placed);
  const std::set<std::string> near =
      sheet != nullptr ? too_close_ids(placed, overlapping, sheet->cut_width) : std::set<std::string>{};
  LayoutCheck check;
  check.placements.reserve(placed.size());
  std::set<std::string_view> named;
  for (const PlacedOutline& p : placed) {
    PlacementCheck c;
    c.piece_id = p.pose->piece;
    c.board = p.pose->board;
    c.x = p.pose->x;
    c.y = p.pose->y;
    c.rotation_deg = p.pose->rotation;
    c.part = p.piece->geometry->name;
    c.on_board = p.on_board;
    c.overlaps = overlapping.contains(p.pose->piece);
    c.in_border = p.in_border;
    c.too_close = !c.overlaps && near.contains(p.pose->piece);
    c.valid = c.on_board && !c.overlaps && !c.in_border && !c.too_close;
    check.placements.push_back(std::move(c));
    named.insert(p.pose->piece);
  }
  for (const part::JobPart& piece : pieces)
    if (!named.contains(piece.label)) check.unplaced.push_back(piece.label);
  return check;
}

}  // namespace

Result<LayoutCheck, NestError> check_layout(std::span<const part::JobPart> pieces,
                                            std::span<const ManualPlacement> placements, double width,
                                            double length) {
  return judged_layout(pieces, placements, width, length, nullptr);
}

Result<LayoutCheck, NestError> check_layout(std::span<const part::JobPart> pieces,
                                            std::span<const ManualPlacement> placements, const SheetLayout& sheet) {
  return judged_layout(pieces, placements, sheet.width, sheet.length, &sheet);
}

std::vector<const PlacementCheck*> invalid_placements(std::span<const PlacementCheck> checks) {
  std::vector<const PlacementCheck*> out;
  for (const PlacementCheck& c : checks)
    if (!c.valid) out.push_back(&c);
  return out;
}

Result<std::set<std::string>, NestError> manual_layout_overlaps(const JobNest& job) {
  const NoNestRunKey* manual = std::get_if<NoNestRunKey>(&job.key);
  if (manual == nullptr) return std::set<std::string>{};
  KOLVO_TRY(LayoutCheck check, check_layout(job.parts, manual->placements, job.sheet.width, job.sheet.length));
  std::set<std::string> ids;
  for (const PlacementCheck& c : check.placements)
    if (c.overlaps) ids.insert(c.piece_id);
  return ids;
}

std::size_t manual_pieces_not_placed(const JobNest& job) {
  const NoNestRunKey* manual = std::get_if<NoNestRunKey>(&job.key);
  if (manual == nullptr) return 0;
  std::set<std::string_view> named;
  for (const ManualPlacement& placement : manual->placements) named.insert(placement.piece);
  return static_cast<std::size_t>(
      std::ranges::count_if(job.parts, [&](const part::JobPart& piece) { return !named.contains(piece.label); }));
}

namespace {

// The verdict on one placement: none when it lies on its board, the sentence
// why not, or the failure to place it at all.
using Verdict = Result<std::optional<std::string>, NestError>;

// The verdict on every placement of the job's boards, board after board and
// in placement order.
Result<std::vector<Verdict>, NestError> placement_verdicts(const JobNest& job) {
  const double width = job.sheet.width;
  const double length = job.sheet.length;
  // Placing a part moves its whole geometry, and a sheet has hundreds: all are
  // checked side by side first, and the callers' walk then meets the
  // offenders in the rule's order.
  struct Placed {
    std::size_t panel = 0;
    const nest::Placement* placement = nullptr;
  };
  std::vector<Placed> placed;
  for (std::size_t k = 0; k < job.boards.size(); ++k)
    for (const nest::Placement& p : job.boards[k].placements) placed.push_back({k + 1, &p});
  return nest::nest_result(parallel_map(std::span(placed), 0, [&](const Placed& at) -> Verdict {
    const nest::Placement& p = *at.placement;
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= job.parts.size() ||
        job.parts[static_cast<std::size_t>(p.part)].geometry == nullptr)
      return fail(NestError::input("no part " + std::to_string(p.part)));
    const part::PartGeometry& part = *job.parts[static_cast<std::size_t>(p.part)].geometry;
    const part::PiecePlacement where{p.x, p.y, p.part, static_cast<std::uint32_t>(p.turns) & 3u};
    KOLVO_TRY(part::PartGeometry moved, nest::nest_result(part.placed(where)));
    const Rect& b = moved.outline.bounds();
    if (outside_board(b, width, length))
      return std::optional<std::string>(outside_message("part '" + part.name + "'", at.panel, width, length, b));
    return std::optional<std::string>();
  }));
}

}  // namespace

Result<void, NestError> place_board_parts(const JobNest& job) {
  const double width = job.sheet.width;
  const double length = job.sheet.length;
  KOLVO_TRY(std::vector<Verdict> checked, placement_verdicts(job));
  std::size_t next = 0;
  for (std::size_t k = 0; k < job.boards.size(); ++k) {
    const std::size_t panel = k + 1;
    for (std::size_t j = 0; j < job.boards[k].placements.size(); ++j) {
      KOLVO_TRY(std::optional<std::string> outside, std::move(checked[next++]));
      if (outside) return fail(NestError::from_message(std::move(*outside)));
    }
    if (k >= job.board_marks.size()) continue;
    for (const document::BoardMark& mark : job.board_marks[k]) {
      KOLVO_TRY(Rect b, mark_bounds(mark));
      if (outside_board(b, width, length))
        return fail(NestError::from_message(outside_message("furniture '" + mark.id + "'", panel, width, length, b)));
    }
  }
  return {};
}

Result<std::vector<OffBoardPiece>, NestError> off_board_pieces(const JobNest& job) {
  KOLVO_TRY(std::vector<Verdict> checked, placement_verdicts(job));
  std::vector<OffBoardPiece> out;
  std::size_t next = 0;
  for (std::size_t k = 0; k < job.boards.size(); ++k) {
    for (std::size_t j = 0; j < job.boards[k].placements.size(); ++j) {
      KOLVO_TRY(std::optional<std::string> outside, std::move(checked[next++]));
      if (outside) out.push_back({k, j, std::move(*outside)});
    }
  }
  return out;
}

JobNest without_pieces(const JobNest& job, std::span<const OffBoardPiece> pieces) {
  JobNest out = job;
  // Backwards, so the indices still to take stay where they were.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    if (it->board >= out.boards.size()) continue;
    std::vector<nest::Placement>& placements = out.boards[it->board].placements;
    if (it->placement < placements.size()) placements.erase(placements.begin() + static_cast<std::ptrdiff_t>(it->placement));
  }
  return out;
}

}  // namespace kolvo::job
