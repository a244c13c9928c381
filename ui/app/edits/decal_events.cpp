/*
 * Decodes what the decal card, the part card and the outline report, and starts the design writes
 * that follow from it. The decoders turn a key and a value into one change or button, or into
 * nothing, and touch no editor state. The editing functions look up the selected item, part, decal
 * or rows, take copies under the lock where they read the editor directly, and release it before
 * any request. Requests go out through start_design_write or, for mounts, through the mount
 * helpers, with lambdas that own their data.
 */
#include "ui/app/edits/decal_events.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

#include "base/log.h"
#include "base/unicode.h"
#include "base/xml/checked_file.h"
#include "client/calls_design.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/editor_lookups.h"
#include "ui/app/edits/item_calls.h"
#include "ui/app/edits/mounts.h"
#include "ui/app/edits/outline_model.h"

namespace kolvo::ui {

namespace {

constexpr std::string_view kUpdatingDecals = "Updating decals \u2026";

// The selection of outline row `index` (none past the end). Under the lock.
std::optional<OutlineSelection> row_selection(const EditorState& editor, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= editor.rows.size()) return std::nullopt;
  // Returned by value, so the caller can go on using it after the lock is released, even if the
  // rows are rebuilt meanwhile.
  return editor.rows[static_cast<std::size_t>(index)].selection;
}

// The item a row stands for or hangs under; none for an order's row.
const client::DesignItemView* row_item(const OutlineSelection& selection) {
  // The pointer leads into `selection` and is valid only as long as that object is.
  return std::visit(
      [](const auto& row) -> const client::DesignItemView* {
        using Row = std::decay_t<decltype(row)>;
        // Decided at compile time for each row type: a new alternative without an `item` member
        // fails to compile here until it gets a branch.
        if constexpr (std::is_same_v<Row, OutlineSelection::Order>)
          return nullptr;
        else
          return &row.item;
      },
      selection.row);
}

}  // namespace

std::optional<DecalChange> decal_choice_change(std::string_view key, std::int64_t index) {
  if (key == "kind") {
    // The range is checked before the cast. The test relies on the enum's order: its values run on
    // from 0 and Rect is the last, as BottomRight is for the anchors below.
    if (index < 0 || index > static_cast<std::int64_t>(DecalKind::Rect)) return std::nullopt;
    return DecalChange{DecalChange::Kind{static_cast<DecalKind>(index)}};
  }
  if (key == "spot") {
    // A negative position means no placement here, unlike the other lists, where it decodes to
    // nothing.
    const DecalPlacement placement =
        index < 0 ? DecalPlacement::None : placement_from_card_index(static_cast<std::size_t>(index));
    return DecalChange{DecalChange::Placement{placement}};
  }
  // Every index other than 1 selects the front, so this key always yields a change.
  if (key == "face") return DecalChange{DecalChange::Face{index == 1}};
  // Needs no range check, because narrowing to 32 bits keeps the remainder by 4: -1 arrives as
  // 4294967295 and ends as 3 quarter turns.
  if (key == "turns") return DecalChange{DecalChange::QuarterTurns{static_cast<std::uint32_t>(index)}};
  if (key == "anchor") {
    if (index < 0 || index > static_cast<std::int64_t>(DecalAnchor::BottomRight)) return std::nullopt;
    return DecalChange{DecalChange::Anchor{static_cast<DecalAnchor>(index)}};
  }
  if (key == "fill_finish") {
    if (index < 0 || index > 2) return std::nullopt;
    // Index 0 leaves this empty and still returns a change, one that clears the finish. That
    // differs from the empty result for an unknown position, which means no change at all.
    std::optional<std::string> finish;
    if (index == 1) finish = "fill";
    if (index == 2) finish = "outline";
    return DecalChange{DecalChange::FillFinish{std::move(finish)}};
  }
  return std::nullopt;
}

std::optional<DecalChange> decal_pair_change(std::string_view key, double first, double second) {
  if (key == "centre") return DecalChange{DecalChange::Centre{first, second}};
  // The numbers pass through unchecked; a side that is zero, negative or NaN is refused when the
  // change is applied to the form.
  if (key == "size") return DecalChange{DecalChange::Size{first, second}};
  if (key == "offset") return DecalChange{DecalChange::Offsets{first, second}};
  if (key == "margin") return DecalChange{DecalChange::Margin{first}};
  return std::nullopt;
}

std::optional<DecalChange> decal_text_change(std::string_view key, std::string_view text) {
  // Blank text is a change too: the form keeps it, and the commit then reports what is missing.
  if (key == "payload") return DecalChange{DecalChange::PayloadText{std::string(text)}};
  if (key == "block") return DecalChange{DecalChange::Block{std::string(text)}};
  if (key == "font") return DecalChange{DecalChange::Font{std::string(text)}};
  return std::nullopt;
}

std::optional<DecalButton> decal_button(std::string_view key) {
  if (key == "choose_svg") return DecalButton::ChooseSvg;
  if (key == "choose_font") return DecalButton::ChooseFont;
  if (key == "pick") return DecalButton::Pick;
  if (key == "remove") return DecalButton::Remove;
  return std::nullopt;
}

Result<std::string> read_decal_svg(const std::string& path) {
  // The checked reader refuses what is not a regular file before opening
  // it, so a FIFO or a device never blocks the window.
  Result<std::string> text = read_checked_file(path, CheckedFileKind::Text, kDecalSvgMaxBytes);
  // The validity test runs only after a successful read, so a failed result is never dereferenced.
  // Both failures give the same message.
  if (!text || !unicode::is_valid_utf8(*text)) return fail("Cannot read SVG file: " + path);
  // A case-sensitive substring search, so a prolog or comments before the root element do not
  // matter. The document is not parsed here.
  if (text->find("<svg") == std::string::npos) return fail("Not an SVG file: " + path);
  return text;
}

void arm_decal_pick(EditorState& editor) {
  {
    std::lock_guard guard(editor.lock);
    // Without an open decal edit the flag keeps its value and no hint is shown, so the user is not
    // asked for a click that has nothing to place.
    if (!editor.decal_edit) return;
    editor.decal_pick_armed = true;
  }
  editor.access->show_status("Click the part on the preview to place the decal.");
}

void remove_selected_decal(EditorState& editor) {
  std::string item_id;
  std::string decal_id;
  {
    std::lock_guard guard(editor.lock);
    const OutlineKey key = editor.selection_key;
    if (!key.item || !key.decal || !editor.design) return;
    const auto item = std::ranges::find(editor.design->items, client::ItemId(*key.item), &client::DesignItemView::id);
    // The key may name an item or a decal that the design no longer holds. The selection then
    // stays as it is and nothing is sent.
    if (item == editor.design->items.end()) return;
    const auto decal = std::ranges::find_if(item->decals, [&](const client::Decal& d) { return d.id == key.decal; });
    if (decal == item->decals.end() || !decal->part) return;
    // The selection moves to the part before the request goes out, so it does not keep naming a
    // decal that is being deleted. This needs the decal's part, hence the test above.
    editor.selection_key = part_outline_key(*key.item, *decal->part);
    item_id = *key.item;
    decal_id = *key.decal;
  }
  editor.access->show_status(std::string(kUpdatingDecals));
  start_design_write(editor, [item_id = std::move(item_id), decal_id = std::move(decal_id)](
                                 const client::Client& client, const std::string& design_id) {
    return send_decal_removal(client, design_id, item_id, decal_id);
  });
}

void add_decal_to_selected_part(EditorState& editor, const DecalIdSource& new_id) {
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  const std::optional<SelectedPart> part = selected_part(editor);
  if (!part) return;
  // An empty source is turned into an ordinary failure, because calling an empty std::function
  // would throw.
  Result<std::string> id = new_id ? new_id() : fail("no random source");
  if (!id) {
    editor.access->show_status("Error: could not retrieve random bytes for uuid: " + id.error().message);
    return;
  }
  client::Decal decal = api_model::normalize_decal(client::Decal{});
  decal.part = part->name;
  decal.kind = "text";
  decal.payload = "TEXT";
  // The middle of the part: 600 by 400 gives 300 and 200. A side that is zero, negative or NaN
  // gives 0 instead.
  decal.x = part->width > 0.0 ? part->width / 2.0 : 0.0;
  decal.y = part->height > 0.0 ? part->height / 2.0 : 0.0;
  decal.width = 20.0;
  decal.height = 20.0;
  decal.quarter_turns = 0;
  decal.block = "text";
  decal.font = "";
  decal.placement = "";
  decal.placement_margin = 0.0;
  decal.anchor = "center";
  decal.offset_x = 0.0;
  decal.offset_y = 0.0;
  // The id is made here rather than awaited from the server, so the selection key below can name
  // the new decal before any answer arrives.
  decal.id = *id;
  {
    std::lock_guard guard(editor.lock);
    editor.selection_key = OutlineKey{std::nullopt, *item_id, std::nullopt, *id};
  }
  editor.access->show_status(std::string(kUpdatingDecals));
  start_design_write(editor, [item_id = *item_id, decal = std::move(decal)](const client::Client& client,
                                                                            const std::string& design_id) {
    return send_decal_add(client, design_id, item_id, decal);
  });
}

void edit_selected_mount(EditorState& editor, std::int32_t mount, std::string_view field, double value) {
  const std::optional<std::string> item_id = selected_item_id(editor);
  if (!item_id) return;
  // Handled before the position is looked at, since adding needs a selected part and not an
  // existing mount.
  if (field == "add") {
    const std::optional<SelectedPart> part = selected_part(editor);
    if (part) add_mount(editor, *item_id, part->name);
    return;
  }
  // Checked before the list is used, so that the last branch of the chain below can only mean
  // "spot".
  const bool known = field == "remove" || field == "spot" || field == "diameter" || field == "length" ||
                     field == "angle" || field == "x" || field == "y";
  if (!known) {
    log::warn(kMountEventsLogTarget, "the part panel reported an unknown mount field: " + std::string(field));
    return;
  }
  // A copy of the item's whole list. Each edit changes the copy and hands the full list back
  // through set_item_mounts.
  std::vector<client::Mount> mounts = item_mounts(editor, *item_id);
  const std::size_t position = mount <= 0 ? 0 : static_cast<std::size_t>(mount);
  // With two mounts, positions 0 and 1 pass and 2 ends here. An empty list ends here for any
  // position.
  if (position >= mounts.size()) return;
  if (field == "remove") {
    mounts.erase(mounts.begin() + static_cast<std::ptrdiff_t>(position));
    set_item_mounts(editor, *item_id, std::move(mounts));
    return;
  }
  // Refers into `mounts`, so the list must not be resized or moved until the last assignment
  // through it.
  client::Mount& edited = mounts[position];
  // In this chain "x" and "y" write the offsets of a mount that has a placement, and the
  // coordinates of one that has none.
  if (field == "diameter") {
    edited.diameter = value;
  } else if (field == "length") {
    edited.length = value;
  } else if (field == "angle") {
    edited.angle = value;
  } else if (field == "x") {
    (edited.placement.empty() ? edited.x : edited.offset_x) = value;
  } else if (field == "y") {
    (edited.placement.empty() ? edited.y : edited.offset_y) = value;
  } else {
    // Positions 1 to 7 of the "Place" list are the placements; anything
    // else (0 "At X and Y" included) places the mount by its x and y.
    const double rounded = std::round(value);
    // The list position arrives as a double: 2.6 picks position 3 and 0.4 falls back to None. NaN
    // fails both comparisons, so the cast only sees 1 to 7.
    const DecalPlacement placement = rounded >= 1.0 && rounded <= 7.0
                                         ? placement_from_card_index(static_cast<std::size_t>(rounded))
                                         : DecalPlacement::None;
    if (placement == DecalPlacement::None) {
      // The mount stays where its placement put it, as the server resolves
      // it on the part's size (a centre line keeps the stored coordinate).
      std::optional<PlacedPart> size;
      {
        std::lock_guard guard(editor.lock);
        if (const auto parts = editor.placed_parts.find(*item_id); parts != editor.placed_parts.end())
          if (const auto found = std::ranges::find(parts->second, edited.part, &PlacedPart::name);
              found != parts->second.end())
            size = *found;
      }
      // Has to run while `edited` still carries its old placement, anchor and offsets, which are
      // overwritten below. Without a kept size or a resulting point, x and y stay as stored.
      if (size)
        if (const std::optional<MountPoint> point = mount_placement_point(edited, size->width, size->height)) {
          edited.x = point->x;
          edited.y = point->y;
        }
    }
    edited.placement = std::string(decal_placement_text(placement));
    // Anchor and offsets start afresh on every "spot" choice, even when the same placement is
    // chosen again.
    edited.anchor = "center";
    edited.offset_x = 0.0;
    edited.offset_y = 0.0;
  }
  set_item_mounts(editor, *item_id, std::move(mounts));
}

void drop_outline_row(EditorState& editor, std::int32_t dragged, std::int32_t target, bool below) {
  if (dragged < 0 || target < 0) return;
  std::optional<OutlineSelection> from;
  std::optional<OutlineSelection> onto;
  {
    std::lock_guard guard(editor.lock);
    from = row_selection(editor, dragged);
    onto = row_selection(editor, target);
  }
  if (!from || !onto) return;
  const auto* moving = std::get_if<OutlineSelection::Item>(&from->row);
  // Only an item's own row can be dragged; a part, decal or order row ends the drop here.
  if (!moving) return;
  const client::ItemId item_id = moving->item.id;

  if (const auto* order = std::get_if<OutlineSelection::Order>(&onto->row)) {
    if (moving->item.order == order->name) return;
    start_design_write(editor, [item_id, order = order->name](const client::Client& client,
                                                              const std::string& design_id) {
      return client::set_item_order(client, design_id, item_id, order);
    });
    // An order's row has no item to stand next to, so no cut-list place is worked out or sent.
    return;
  }
  const client::DesignItemView* host = row_item(*onto);
  // Also covers a drop on one of the item's own part or decal rows, since those resolve to the
  // item itself.
  if (!host || host->id == item_id) return;
  const client::ItemId host_id = host->id;

  std::vector<client::ItemId> ids;
  std::optional<std::string> moving_order;
  std::optional<std::string> host_order;
  {
    std::lock_guard guard(editor.lock);
    // Places and orders come from the design, not from the copies in the rows. An item the design
    // no longer holds yields no index below.
    if (editor.design)
      for (const client::DesignItemView& item : editor.design->items) {
        ids.push_back(item.id);
        if (item.id == item_id && !moving_order) moving_order = item.order;
        if (item.id == host_id && !host_order) host_order = item.order;
      }
  }
  const auto i = std::ranges::find(ids, item_id);
  const auto j = std::ranges::find(ids, host_id);
  std::optional<std::int32_t> index;
  if (i != ids.end() && j != ids.end()) {
    const std::ptrdiff_t old_place = i - ids.begin();
    // Counted in the list as it is before the move. With A B C D, dropping A on C's lower half
    // gives 2 + 1 = 3, then 2 once A has left: B C A D. Dropping D on B's upper half gives 1 with
    // no correction.
    std::ptrdiff_t place = (j - ids.begin()) + (below ? 1 : 0);
    // The item leaves its old place first.
    if (old_place < place) --place;
    // Dropping A on B's upper half gives 1, then 0, which is its old place, so no index is set.
    if (place != old_place)
      index = static_cast<std::int32_t>(std::min<std::ptrdiff_t>(place, std::numeric_limits<std::int32_t>::max()));
  }
  std::optional<std::string> new_order;
  // Both orders must be known; if either is missing, the item's order is left alone.
  if (moving_order && host_order && *moving_order != *host_order) new_order = host_order;
  // Returning here also keeps the design from being marked as changed by a drop that moves
  // nothing.
  if (!new_order && !index) return;
  // Order and place travel in one call; either may be empty, but not both.
  start_design_write(editor, [item_id, new_order = std::move(new_order), index](const client::Client& client,
                                                                                const std::string& design_id) {
    return send_item_move(client, design_id, item_id.text(), new_order, index);
  });
}

}  // namespace kolvo::ui
