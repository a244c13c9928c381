/*
 * Turns one armed click on the sheet into a new centre for the decal being edited. sheet_clicked
 * leads to pick_point, which clears the armed flag and fetches placements on the client lane; the
 * answer returns through the UI executor to apply_decal_pick, which finds the part with
 * part_at_sheet_point and commits the point. The editor may be gone or the design changed by then,
 * so both are checked again before the answer is used.
 */
#include "ui/app/edits/pick_point.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "base/unicode.h"
#include "ui/app/answer_rule.h"
#include "ui/app/edits/decal_edits.h"

namespace kolvo::ui {

void EditorState::sheet_clicked(SheetPoint point) { pick_point(*this, point.first, point.second); }

bool EditorState::waits_for_click() const {
  std::lock_guard guard(lock);
  return decal_pick_armed;
}

void pick_point(EditorState& editor, double x, double y) {
  bool armed = false;
  {
    // Read and cleared under one lock, so an armed pick is used up by a single click, even one
    // that finds no current design.
    std::lock_guard guard(editor.lock);
    armed = editor.decal_pick_armed;
    editor.decal_pick_armed = false;
  }
  const std::optional<std::string> design_id = editor.access->current_design_id();
  if (!design_id || !armed) return;
  // None, or a blank id, leaves the request unscoped: the design's first stock.
  const std::optional<std::string> stock = editor.access->selected_stock_id();
  client::Client client =
      editor.client.for_stock(api_model::optional_id<client::StockId>(stock));
  std::shared_ptr<const service::Executor> ui = editor.access->ui_executor();
  if (!ui) return;
  editor.access->lane(LaneKind::Client)([client = std::move(client), design_id = *design_id, ui = std::move(ui),
                                         weak = editor.self, x, y]() mutable {
    client::ClientResult<std::vector<client::PartPlacement>> placements = client::placements(client, design_id);
    if (!*ui) return;
    (*ui)([placements = std::move(placements), weak = std::move(weak), design_id = std::move(design_id), x,
           y]() mutable { apply_decal_pick(weak, design_id, std::move(placements), x, y); });
  });
}

std::optional<PartHit> part_at_sheet_point(const std::vector<client::PartPlacement>& placements, double x, double y) {
  // The part drawn on top comes last.
  for (auto it = placements.rbegin(); it != placements.rend(); ++it) {
    const SvgMatrix& m = it->affine;
    const double det = m.a * m.d - m.b * m.c;
    // The negated test also skips a determinant that is NaN, which a plain `<` would let through
    // to the divisions below.
    if (!(std::fabs(det) >= std::numeric_limits<double>::epsilon())) continue;
    // Undoes x = a*px + c*py + e and y = b*px + d*py + f. With a quarter turn (a 0, b 1, c -1, d
    // 0, e 100, f 20) the click (90, 25) gives bx -10, by 5, det 1 and the part point (5, 10).
    const double bx = x - m.e;
    const double by = y - m.f;
    const double px = (m.d * bx - m.c * by) / det;
    const double py = (m.a * by - m.b * bx) / det;
    if (px >= 0.0 && px <= it->local_width && py >= 0.0 && py <= it->local_height) return PartHit{it->name, px, py};
  }
  return std::nullopt;
}

void apply_decal_pick(const std::weak_ptr<EditorState>& weak, const std::string& design_id,
                      client::ClientResult<std::vector<client::PartPlacement>> placements, double x, double y) {
  const std::shared_ptr<EditorState> editor = weak.lock();
  if (!editor || design_left(*editor->access, design_id)) return;
  if (!placements) {
    if (refusal_dropped(*editor->access, design_id, placements.error())) return;
    editor->access->show_status("Error: " + answer_message(placements.error()));
    return;
  }
  const std::optional<PartHit> hit = part_at_sheet_point(*placements, x, y);
  if (!hit) {
    editor->access->show_status("No part there \u2014 click on a part to place the decal.");
    return;
  }
  std::optional<std::string> decal_part;
  {
    // With no edit, or a blank part name in it, the decal may land on whichever part was hit; a
    // named part must match. The name is copied so that the lock is released before the status
    // line and the commit are called.
    std::lock_guard guard(editor->lock);
    if (editor->decal_edit && !unicode::trim_white_space(editor->decal_edit->form.part).empty())
      decal_part = editor->decal_edit->form.part;
  }
  if (decal_part && *decal_part != hit->name) {
    editor->access->show_status("That is a different part \u2014 click on " + *decal_part + " to place this decal.");
    return;
  }
  editor->access->show_status("Placed on " + hit->name + ".");
  commit_decal_edit(*editor, DecalChange{DecalChange::Centre{hit->x, hit->y}});
}

}  // namespace kolvo::ui
