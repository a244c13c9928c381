/*
 * Writes all boards of a job into one SVG and reuses group text that a memo has kept.
 * write_panel_svg runs the layout checks, gets the skeleton groups ready, writing the missing ones
 * in parallel, then walks the boards in order and appends skeleton, pieces and furniture to one
 * writer. Kept groups are finished text with page coordinates in it, so their keys hold the page
 * offsets as well as the geometry and placement. Cancellation is tested before the work and again
 * before each piece.
 */
#include "export/panel_svg/panel_svg.h"

#include <optional>
#include <set>
#include <span>
#include <vector>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "document/settings/board_mark.h"
#include "export/boards/board_layers.h"
#include "export/panel_svg/cam_paths.h"
#include "export/panel_svg/piece_group_memo.h"
#include "job/layout_check.h"
#include "part/board_pieces.h"

namespace kolvo::exporting {
namespace {

using nest::NestError;

Result<void, NestError> svg_status(SvgStatus status) {
  if (!status) return fail(svg_error_message(status.error()));
  return {};
}

std::vector<part::PiecePlacement> piece_placements(std::span<const nest::Placement> placements) {
  std::vector<part::PiecePlacement> out;
  out.reserve(placements.size());
  // turns may be negative and % keeps the sign, so 4 is added and the remainder taken again: -1
  // becomes 3, 6 becomes 2.
  for (const nest::Placement& p : placements)
    out.push_back({p.x, p.y, p.part, static_cast<std::uint32_t>(((p.turns % 4) + 4) % 4)});
  return out;
}

// The furniture marks the sheet view shows.
const MarkRoles& furniture_roles() {
  static const MarkRoles roles{"datum", "engrave", "pin"};
  return roles;
}

}  // namespace

// Counting up in whole numbers avoids a rounded square root. Five boards give 3 columns and (5 +
// 2) / 3 = 2 rows.
PanelGrid panel_grid(std::uint64_t boards, double board_w, double board_l, double gap) {
  PanelGrid grid;
  while (grid.columns * grid.columns < boards) ++grid.columns;
  // With no boards the division gives 0; the floor of 1 keeps the gap count below from wrapping
  // round under zero.
  grid.rows = std::max<std::uint64_t>(1, (boards + grid.columns - 1) / grid.columns);
  grid.board_w = board_w;
  grid.board_l = board_l;
  grid.gap = gap;
  grid.width = board_w * static_cast<double>(grid.columns) + gap * static_cast<double>(grid.columns - 1);
  grid.height = board_l * static_cast<double>(grid.rows) + gap * static_cast<double>(grid.rows - 1);
  return grid;
}

Result<void, NestError> write_skeleton_group(formats::SvgWriter& writer, std::span<const part::JobPart> parts,
                                             std::span<const nest::Placement> placements, const SkeletonSpec& spec) {
  const std::vector<part::PiecePlacement> at = piece_placements(placements);
  // The outlines are worked out before the group is opened, but the steps after begin_group can
  // also fail and then leave it open. The writer's body is usable only when this function
  // succeeds.
  KOLVO_TRY(const auto outlines, nest::nest_result(part::board_piece_outlines(parts, at)));
  formats::GroupStyle style;
  style.fill = "none";
  style.stroke = "#888";
  style.stroke_width = 0.1;
  writer.begin_group("skeleton", spec.id, style);
  KOLVO_TRY(const auto regions, nest::nest_result(part::board_cut_regions(parts, at)));
  KOLVO_TRY(const auto skeleton, nest::nest_result(part::board_skeleton(outlines, regions, spec.sheet_width,
                                                                           spec.sheet_length, spec.web)));
  for (std::size_t i = 0; i < skeleton.size(); ++i) {
    const geometry::Polygon& ring = skeleton.polygons()[i];
    geometry::Path path = document::close_path(geometry::Path{ring.vertices(), ring.edge_arcs()});
    // The skeleton is computed in the board's own frame and moved to its grid column only here.
    // Arc centres must move with the vertices, or the curves would no longer fit their ends.
    for (geometry::Point& p : path.vertices) p.x += spec.x_offset;
    for (geometry::EdgeArc& arc : path.arcs) arc.centre.x += spec.x_offset;
    const geometry::Path page = flipped_y(path, spec.flip_y);
    KOLVO_TRY_STATUS(svg_status(writer.path({&page, 1}, true, spec.id + "-" + std::to_string(i), "skeleton")));
  }
  return svg_status(writer.end_group());
}

Result<std::string, NestError> write_panel_svg(const job::JobNest& job, double board_gap, double skeleton_web,
                                               job::ProgressSink* progress, PieceGroupMemo* memo) {
  // Wraps the memo, which may be null, so that the code below can call find and store without
  // testing for one.
  PieceGroupMemo::Use kept(memo);
  if (current_token_cancelled()) return fail(NestError::cancelled());
  // Called for its failure alone, so a job that cannot be placed is refused before any group is
  // written.
  KOLVO_TRY_STATUS(job::place_board_parts(job));
  KOLVO_TRY(const auto block_ids, fill_block_ids(job));
  // Holds part labels, not indices; the piece loop looks up entry.label in it to mark a group as
  // colliding.
  KOLVO_TRY(const std::set<std::string> collisions, job::manual_layout_overlaps(job));

  std::uint64_t total = 0;
  for (const nest::NestBoard& board : job.boards) total += board.placements.size();
  const double w = job.sheet.width, l = job.sheet.length;
  const PanelGrid grid = panel_grid(job.boards.size(), w, l, board_gap);
  formats::SvgWriter writer(grid.width, grid.height);

  // Each board's skeleton group: found kept, or written here. A skeleton is
  // the board less its pieces' outlines, several milliseconds of geometry a
  // board, and an edit mostly changes a few boards at once: those are
  // written beside each other before the boards are walked in order.
  struct Skeleton {
    std::size_t board = 0;
    SkeletonSpec settings;
    // Filled once the placements are listed, and moved out when a newly written group is stored.
    std::optional<GroupKey> key;
    // Null when the memo has no such group. Otherwise the text is read only when its board is
    // walked, after other groups may have been stored, so it has to stay valid through those
    // stores.
    const std::string* kept = nullptr;
    std::string written;
  };
  std::vector<Skeleton> skeletons;
  for (std::size_t k = 0; k < job.boards.size(); ++k) {
    const bool has_marks = k < job.board_marks.size() && !job.board_marks[k].empty();
    // Boards passed over here get no entry, so skeletons can be shorter than job.boards, but its
    // entries stay in board order.
    if (skeleton_web <= 0 || !has_marks) continue;
    const double x_offset = grid.x_offset(k), flip_y = grid.flip_y(k);
    Skeleton skeleton;
    skeleton.board = k;
    skeleton.settings = SkeletonSpec{"skeleton-" + std::to_string(k + 1), w, l, skeleton_web, x_offset, flip_y};
    SkeletonGroupKey key{{}, skeleton.settings.id, w, l, skeleton_web, x_offset, flip_y};
    // A placement that names no part puts a null geometry in the key, which avoids reading past
    // the end of job.parts.
    for (const nest::Placement& p : job.boards[k].placements)
      key.pieces.push_back({p.part >= 0 && static_cast<std::size_t>(p.part) < job.parts.size()
                                ? job.parts[p.part].geometry
                                : nullptr,
                            p.x, p.y, p.turns, p.part});
    skeleton.key.emplace(std::move(key));
    skeleton.kept = kept.find(*skeleton.key);
    skeletons.push_back(std::move(skeleton));
  }
  // These pointers lead into skeletons, so that vector must not grow from here on.
  std::vector<Skeleton*> to_write;
  for (Skeleton& skeleton : skeletons)
    if (skeleton.kept == nullptr) to_write.push_back(&skeleton);
  // Each task has a writer of its own and changes only its own Skeleton, while the job is just
  // read, so the tasks need no lock. The memo is not used inside them: finds and stores stay on
  // the calling thread.
  KOLVO_TRY(auto writes, nest::nest_result(parallel_map(std::span(to_write), 0, [&](Skeleton* skeleton) {
              formats::SvgWriter part(grid.width, grid.height);
              Result<void, NestError> status =
                  write_skeleton_group(part, job.parts, job.boards[skeleton->board].placements, skeleton->settings);
              if (status) skeleton->written = part.body();
              return status;
            })));
  // The check above covers the mapping as a whole; each group's own failure comes out here, before
  // anything is added to the document.
  for (Result<void, NestError>& status : writes) KOLVO_TRY_STATUS(std::move(status));

  std::uint64_t done = 0;
  auto next_skeleton = skeletons.begin();
  for (std::size_t k = 0; k < job.boards.size(); ++k) {
    const nest::NestBoard& board = job.boards[k];
    const double x_offset = grid.x_offset(k), flip_y = grid.flip_y(k);
    // One iterator is enough because the entries are in board order. It waits at the next board
    // that has a skeleton while boards without one go by.
    if (next_skeleton != skeletons.end() && next_skeleton->board == k) {
      if (next_skeleton->kept != nullptr) {
        writer.append_written(*next_skeleton->kept);
      } else {
        // The text is appended before it is stored, since store takes it by move and leaves
        // nothing dependable to append.
        writer.append_written(next_skeleton->written);
        kept.store(std::move(*next_skeleton->key), std::move(next_skeleton->written));
      }
      ++next_skeleton;
    }
    for (std::size_t j = 0; j < board.placements.size(); ++j) {
      const nest::Placement& p = board.placements[j];
      if (current_token_cancelled()) return fail(NestError::cancelled());
      if (p.part < 0 || static_cast<std::size_t>(p.part) >= job.parts.size() || !job.parts[p.part].geometry)
        return fail(NestError::input("no part " + std::to_string(p.part)));
      const part::JobPart& entry = job.parts[p.part];
      const auto turns = static_cast<std::uint32_t>(((p.turns % 4) + 4) % 4);
      // Null when no block ids were filled for this placement; the key then holds an empty
      // BlockIds, and the engraving gets the null pointer.
      const BlockIds* ids = k < block_ids.size() && j < block_ids[k].size() ? &block_ids[k][j] : nullptr;
      const bool collides = collisions.contains(entry.label);
      // The key has to hold whatever changes the group's text, the collision flag included, as it
      // adds a class. Turns go in reduced, so 1 and 5 share one kept group. A change to what the
      // group draws may need a new field here, or old text would be reused.
      GroupKey key{PieceGroupKey{entry.geometry, entry.item,
                                 entry.item_handle ? *entry.item_handle : job::JobItemRecord{}, x_offset + p.x, p.y,
                                 turns, p.part, flip_y, collides, ids ? *ids : BlockIds{}}};
      if (const std::string* written = kept.find(key)) {
        writer.append_written(*written);
      } else {
        // Marks where this group's text begins, so that the part of the body from here on can be
        // kept once the group is closed.
        const std::size_t start = writer.body().size();
        KOLVO_TRY(const part::PartGeometry moved,
                  nest::nest_result(entry.geometry->placed({x_offset + p.x, p.y, p.part, turns})));
        // The index in job.parts is added to the name, so two parts with the same name get
        // different ids: "shelf.3" and "shelf.4".
        const std::string id = moved.name + "." + std::to_string(p.part);
        std::string cls = part_group_class(scope_class_words(entry.item), class_token(moved.name));
        if (collides) cls += " collision";
        writer.begin_group(cls, id);
        // Default options give the plain view: pockets and through cuts are drawn, but a tool
        // radius of 0 and empty lists leave out the tab, "pocket-fully" and "round" tokens.
        KOLVO_TRY_STATUS(write_cam_paths(writer, moved, {id, entry.item, flip_y}, {}));
        const LayerContext context{id, scope_class_words(entry.item), entry.item_handle.get(), flip_y};
        KOLVO_TRY_STATUS(write_engrave_layer(writer, moved, context, ids));
        KOLVO_TRY_STATUS(svg_status(writer.end_group()));
        // Stored only after end_group has succeeded, so a kept group is always complete and can be
        // appended as it stands.
        kept.store(std::move(key), writer.body().substr(start));
      }
      // Reused groups count as well, so the count reaches total whatever the memo held.
      ++done;
      if (progress != nullptr) progress->report("render", done, total);
    }
    // Opened for every board, even one without marks. Coming after the pieces, the marks are
    // painted over them, as SVG draws in document order.
    writer.begin_group("furniture");
    if (k < job.board_marks.size())
      KOLVO_TRY_STATUS(write_board_marks(writer, job.board_marks[k], x_offset, flip_y, furniture_roles()));
    KOLVO_TRY_STATUS(svg_status(writer.end_group()));
  }
  auto svg = std::move(writer).finish();
  if (!svg) return fail(svg_error_message(svg.error()));
  // Reached only when the whole document was finished; a failed or cancelled run returns earlier
  // and never reports completion to the memo.
  kept.completed();
  return stamp_svg_desc_moved(std::move(*svg));
}

}  // namespace kolvo::exporting
