/*
 * Applies one card change to the decal form and, if the result is complete and differs from the
 * decal kept in the edit, sends the difference as one patch. The change, the centre that follows
 * from a moved placement, the completeness check and the new card are all worked out under the
 * editor lock. The result leaves the lock as a variant of refused, unchanged or changed. The
 * status line, the view and the write are reached only after that, from copies.
 */
#include "ui/app/edits/decal_edits.h"

#include <mutex>
#include <utility>

#include "base/unicode.h"
#include "ui/app/edits/design_writes.h"
#include "ui/core/selection_card.h"

namespace kolvo::ui {

namespace {

// Merges several lambdas into one visitor. The using line brings all their call operators into one
// overload set, so std::visit picks the branch by the alternative's type.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

bool blank(const std::string& text) { return unicode::trim_white_space(text).empty(); }

// The form with the change applied, or the fit box that refused it.
std::variant<DecalForm, FitBoxError> changed_form(DecalForm form, DecalChange change) {
  using Out = std::variant<DecalForm, FitBoxError>;
  // Every branch returns `Out` explicitly, because std::visit needs one return type for all
  // alternatives. `form` is a copy, so a refusal leaves the caller's form as it was.
  return std::visit(
      Overload{
          [&](DecalChange::Kind& c) -> Out {
            // Text kinds share their payload; an SVG document or a rectangle does not.
            if (c.kind == DecalKind::Rect || ((form.kind == DecalKind::Svg) != (c.kind == DecalKind::Svg)))
              form.payload.clear();
            // The payload test above reads the old kind, so the new one is stored only after it.
            // Going from Svg to Qr clears the payload, while Qr to FilledText keeps it.
            form.kind = c.kind;
            return form;
          },
          [&](DecalChange::PayloadText& c) -> Out {
            form.payload = std::move(c.text);
            return form;
          },
          [&](DecalChange::PayloadSvg& c) -> Out {
            form.payload = std::move(c.text);
            return form;
          },
          [&](DecalChange::Centre& c) -> Out {
            form.x = c.x;
            form.y = c.y;
            // If the placement stayed set, the next change of margin, anchor or offset would
            // compute the centre anew and lose the one given here.
            form.placement = DecalPlacement::None;
            return form;
          },
          [&](DecalChange::Size& c) -> Out {
            // Written as negations so that a NaN side is refused too.
            if (!(c.width > 0.0) || !(c.height > 0.0)) return FitBoxError{c.width, c.height};
            form.width = c.width;
            form.height = c.height;
            return form;
          },
          [&](DecalChange::QuarterTurns& c) -> Out {
            // The change brings no size of its own, so the sides already in the form are tested
            // and reported.
            if (!(form.width > 0.0) || !(form.height > 0.0)) return FitBoxError{form.width, form.height};
            // Any count is accepted and stored as 0 to 3, so 5 turns become 1.
            form.quarter_turns = c.turns % 4;
            return form;
          },
          [&](DecalChange::Block& c) -> Out {
            form.block = std::move(c.text);
            return form;
          },
          [&](DecalChange::Font& c) -> Out {
            form.font = std::move(c.text);
            return form;
          },
          [&](DecalChange::Placement& c) -> Out {
            // The centre is not touched here: commit_decal_edit compares the form before and
            // after, and recomputes it there.
            form.placement = c.placement;
            return form;
          },
          [&](DecalChange::Margin& c) -> Out {
            form.placement_margin = c.margin;
            return form;
          },
          [&](DecalChange::Anchor& c) -> Out {
            form.anchor = c.anchor;
            return form;
          },
          [&](DecalChange::Offsets& c) -> Out {
            form.offset_x = c.x;
            form.offset_y = c.y;
            return form;
          },
          [&](DecalChange::Qr& c) -> Out { return form.with_qr(std::move(c.level), std::move(c.encoding)); },
          [&](DecalChange::Face& c) -> Out {
            form.back = c.back;
            return form;
          },
          [&](DecalChange::FillFinish& c) -> Out {
            form.fill_finish = std::move(c.finish);
            return form;
          },
      },
      change.change);
}

// Only a change of where the decal is put moves its centre; a new size, kind
// or text leaves it where it is, even under a placement.
bool placement_moved(const DecalForm& before, const DecalForm& after) {
  // Switching to None answers false, so the decal stays at the last x and y its placement gave it.
  return after.placement != DecalPlacement::None &&
         (after.placement != before.placement || after.anchor != before.anchor ||
          after.placement_margin != before.placement_margin || after.offset_x != before.offset_x ||
          after.offset_y != before.offset_y);
}

// The first thing the form still lacks, in the card's order.
std::optional<std::string> incomplete_form(const DecalForm& form) {
  if (blank(form.part)) return "Choose a part.";
  if (form.kind != DecalKind::Rect && blank(form.payload)) return "Enter the payload.";
  if (blank(form.block)) return "Enter a block.";
  if (form.kind == DecalKind::FilledText && blank(form.font)) return "Choose a font file.";
  return std::nullopt;
}

// What a commit leads to once the lock is released.
struct Refused {
  // Shown as it is in the status line; nothing is sent.
  std::string message;
};
struct Unchanged {};
// Holds copies of both sides, because the patch is built later on the lane, when the edit may
// already hold a newer decal.
struct Changed {
  client::Decal before;
  client::Decal after;
};

}  // namespace

void commit_decal_edit(EditorState& editor, DecalChange change) {
  std::optional<std::string> item_id;
  std::optional<std::string> decal_id;
  std::variant<Refused, Unchanged, Changed> outcome = Unchanged{};
  SelectionCard card;
  {
    std::lock_guard guard(editor.lock);
    // Both ids are read in the same locked section as the form, so a later change of selection
    // cannot send the patch to another decal.
    item_id = editor.selection_key.item;
    decal_id = editor.selection_key.decal;
    if (!editor.selection) return;
    const auto* selected = std::get_if<OutlineSelection::Decal>(&editor.selection->row);
    if (!selected || !editor.decal_edit) return;
    DecalEdit& edit = *editor.decal_edit;

    std::variant<DecalForm, FitBoxError> applied = changed_form(edit.form, std::move(change));
    if (const FitBoxError* refused = std::get_if<FitBoxError>(&applied)) {
      outcome = Refused{fit_box_error_text(*refused)};
    } else {
      DecalForm form = std::move(std::get<DecalForm>(applied));
      // Must run while `edit.form` still holds the old form, since the two are compared member by
      // member.
      if (placement_moved(edit.form, form)) {
        const DecalCentre centre = placed_decal_centre(form, edit.part_width, edit.part_height);
        form.x = centre.x;
        form.y = centre.y;
      }
      // Stored before the completeness check, so half-typed input survives a refusal. `edit.decal`
      // stays as it was until the form is complete again.
      edit.form = std::move(form);
      if (std::optional<std::string> missing = incomplete_form(edit.form)) {
        outcome = Refused{std::move(*missing)};
      } else {
        client::Decal decal = decal_from_form(edit.form);
        if (!(decal == edit.decal)) {
          // `decal` is copied into the outcome before the next line moves it away. The kept decal
          // advances without waiting for an answer, so a second quick edit is compared with the
          // result of the first.
          outcome = Changed{edit.decal, decal};
          edit.decal = std::move(decal);
        }
      }
    }
    // Built under the lock because `selected` points into `editor.selection`. It uses the stored
    // form, so a recomputed centre shows on the card.
    card.card = SelectionCard::Decal{selected->part,
                                     selected->width,
                                     selected->height,
                                     edit.form,
                                     editor.engraving_fonts,
                                     stock_is_two_sided(editor.design, editor.stock_form)};
  }

  if (const Refused* refused = std::get_if<Refused>(&outcome)) {
    editor.access->show_status(refused->message);
    return;
  }
  Changed* changed = std::get_if<Changed>(&outcome);
  // A decal the server has not named yet keeps its edit here and is not sent.
  if (!changed || !item_id || !decal_id) return;
  if (editor.view) editor.view->show_cards(card, false);
  editor.access->show_status("Updating decals \u2026");
  // The lambda owns its ids and both decals, as it runs on the writes lane and may outlive this
  // call.
  start_design_write(editor, [item_id = std::move(*item_id), decal_id = std::move(*decal_id),
                              before = std::move(changed->before), after = std::move(changed->after)](
                                 const client::Client& client, const std::string& design_id) {
    return send_decal_patch(client, design_id, item_id, decal_id, before, after);
  });
}

}  // namespace kolvo::ui
