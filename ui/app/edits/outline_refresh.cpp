/*
 * Rebuilds the outline from the held design and carries selection, scroll position and an open
 * decal form over to the new rows. Control runs from request_part_placements through a fetch on
 * the client lane to apply_part_placements, which stores the part map and calls sync_selection;
 * that builds the rows and hands the selected one to build_selection_cards, which updates the view
 * and the sheet. These steps share EditorState and release its lock before calling the next, which
 * takes it again. Two flags, in flight and requested again, keep fetches from overlapping.
 */
#include "ui/app/edits/outline_refresh.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "ui/app/edits/outline_model.h"
#include "ui/core/card_choices.h"
#include "ui/core/decal_form.h"
#include "ui/core/sheet_model.h"

namespace kolvo::ui {

namespace {

const std::vector<PlacedPart>* placed_parts_of(const PartPlacementMap& placed, const std::string& item_id) {
  auto at = placed.find(item_id);
  return at == placed.end() ? nullptr : &at->second;
}

// The item's label: the name of its stock when the design has several and
// the item is not on the first.
std::optional<std::string> item_stock_label(const client::DesignView& design, const client::DesignItemView& item) {
  if (design.stocks.size() < 2) return std::nullopt;
  // The scan starts at 1, so an item on the first stock ends like one whose stock is not listed:
  // without a label.
  for (std::size_t i = 1; i < design.stocks.size(); ++i)
    if (design.stocks[i].id == item.stock) return design.stocks[i].name;
  return std::nullopt;
}

void append_item_rows(std::vector<OutlineRow>& rows, const client::DesignView& design,
                      const client::DesignItemView& item, const PartPlacementMap& placed, const OutlineMemo& memo) {
  OutlineRow item_row{item_stock_label(design, item), OutlineSelection{OutlineSelection::Item{item}}, true, 1};
  item_row.expanded = outline_key_expanded(memo.collapsed, outline_selection_key(item_row.selection));
  rows.push_back(std::move(item_row));

  // A copy, because parts known only from decals are added to it. With "front" and "back" placed
  // and a decal on "lid", the list becomes front, back, lid, the last sized 0 by 0. A decal with
  // no part goes under a part with an empty name.
  std::vector<PlacedPart> parts;
  if (const std::vector<PlacedPart>* listed = placed_parts_of(placed, item.id.text())) parts = *listed;
  for (const client::Decal& decal : item.decals) {
    const std::string part = decal.part.value_or(std::string());
    if (std::none_of(parts.begin(), parts.end(), [&](const PlacedPart& p) { return p.name == part; }))
      parts.push_back(PlacedPart{part, 0.0, 0.0});
  }
  for (const PlacedPart& part : parts) {
    OutlineRow part_row{std::nullopt,
                        OutlineSelection{OutlineSelection::Part{item, part.name, part.width, part.height}}, true, 2};
    part_row.expanded = outline_key_expanded(memo.collapsed, outline_selection_key(part_row.selection));
    rows.push_back(std::move(part_row));
    for (const client::Decal& decal : item.decals) {
      if (decal.part.value_or(std::string()) != part.name) continue;
      rows.push_back(OutlineRow{
          std::nullopt, OutlineSelection{OutlineSelection::Decal{item, part.name, part.width, part.height, decal}},
          true, 3});
    }
  }
}

}  // namespace

// The inner pass over all items gathers an order's items even when they are scattered: orders A,
// B, A give A with the first and third item, then B with the second. The result is never empty,
// which sync_selection counts on when it clamps the scroll row to `rows.size() - 1`.
std::vector<OutlineRow> build_outline_rows(const client::DesignView& design, const PartPlacementMap& placed,
                                           const std::vector<std::string>& empty_orders, const OutlineMemo& memo) {
  std::vector<OutlineRow> rows;
  std::vector<std::string> orders_met;
  for (const client::DesignItemView& first : design.items) {
    if (std::find(orders_met.begin(), orders_met.end(), first.order) != orders_met.end()) continue;
    orders_met.push_back(first.order);
    rows.push_back(new_outline_row(memo, OutlineSelection{OutlineSelection::Order{first.order}}));
    for (const client::DesignItemView& item : design.items)
      if (item.order == first.order) append_item_rows(rows, design, item, placed, memo);
  }
  for (const std::string& order : empty_orders) {
    if (std::find(orders_met.begin(), orders_met.end(), order) != orders_met.end()) continue;
    orders_met.push_back(order);
    rows.push_back(new_outline_row(memo, OutlineSelection{OutlineSelection::Order{order}}));
  }
  if (rows.empty()) rows.push_back(new_outline_row(memo, OutlineSelection{OutlineSelection::Order{std::string()}}));
  return rows;
}

namespace {

// A key with every field none finds nothing. A decal without an id has the same key as its item,
// whose row comes first and is the one found.
std::optional<std::size_t> first_row_with_key(const std::vector<OutlineRow>& rows, const OutlineKey& key) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (outline_keys_equal(outline_selection_key(rows[i].selection), key)) return i;
  return std::nullopt;
}

}  // namespace

void sync_selection(EditorState& editor) {
  std::vector<OutlineRow> rows;
  std::optional<std::size_t> selected;
  std::size_t scroll_row = 0;
  double scroll_offset = 0.0;
  {
    std::lock_guard guard(editor.lock);
    if (!editor.design) return;
    const client::DesignView& design = *editor.design;
    // Must come before the rows are built: collapsed keys and a scroll position kept for another
    // design would otherwise be applied to this one. The selected key is left alone here and is
    // tested against the new rows below.
    if (!editor.memo.design_id || *editor.memo.design_id != design.id) {
      editor.memo = OutlineMemo{};
      editor.memo.design_id = design.id;
    }
    rows = build_outline_rows(design, editor.placed_parts, editor.empty_orders, editor.memo);

    OutlineKey key = editor.selection_key;
    if (!rows_contain_key(rows, key)) {
      OutlineKey item_key;
      item_key.item = key.item;
      if (key.item && rows_contain_key(rows, item_key))
        key = item_key;  // a part or decal that vanished falls back to its item
      else
        key = OutlineKey{};
    }
    selected = first_row_with_key(rows, key);

    // The anchor finds the scrolled row even when rows were added or removed above it. Without a
    // match the old index is clamped, so 12 with 8 rows left gives 7, and the offset stays 0
    // because it belonged to the anchored row.
    if (std::optional<std::size_t> anchor = first_row_with_key(rows, editor.memo.anchor)) {
      scroll_row = *anchor;
      scroll_offset = editor.memo.scroll_offset;
    } else {
      scroll_row = std::min(editor.memo.scroll_row, rows.size() - 1);
    }
    editor.selection_key = std::move(key);
    editor.rows = rows;
  }
  if (editor.view) editor.view->set_outline(rows, selected, scroll_row, scroll_offset);
  // Taken from the new rows, so the card shows the item or decal as the design now has it.
  std::optional<OutlineSelection> selection;
  if (selected && *selected < rows.size()) selection = rows[*selected].selection;
  build_selection_cards(editor, std::move(selection));
}

namespace {

const client::DesignItemView& selected_item(const OutlineSelection& selection) {
  return std::visit(
      [](const auto& row) -> const client::DesignItemView& {
        if constexpr (requires { row.item; })
          return row.item;
        else
          std::abort();  // never asked of an order
      },
      selection.row);
}

// Tells whether the card is for another thing, not whether its content differs: an order that
// gained items answers false. Orders are sorted out before the last line because selected_item
// aborts on them.
bool cards_changed(const std::optional<OutlineSelection>& before, const std::optional<OutlineSelection>& after) {
  if (!before && !after) return false;
  if (!before || !after) return true;
  if (!outline_keys_equal(outline_selection_key(*before), outline_selection_key(*after))) return true;
  if (std::holds_alternative<OutlineSelection::Order>(after->row)) return false;
  if (std::holds_alternative<OutlineSelection::Order>(before->row)) return true;
  // The same key with another product is another thing to edit.
  return selected_item(*before).product != selected_item(*after).product;
}

// Reads the design and rows without locking, so the caller must hold the lock. The first item of
// the order supplies placing mode and size, which is why the count is tested before it is raised.
SelectionCard::Order order_card(const EditorState& editor, const std::string& name) {
  SelectionCard::Order card;
  card.name = name;
  if (editor.design) {
    for (const client::DesignItemView& item : editor.design->items) {
      if (item.order != name) continue;
      if (card.item_count == 0) {
        card.placing_mode = item.placing.mode;
        card.width = item.placing.width;
        card.length = item.placing.length;
      }
      ++card.item_count;
    }
  }
  // Counts rows instead of the design's orders, so empty orders and the lone unnamed order row are
  // included.
  card.order_count = static_cast<std::size_t>(std::count_if(editor.rows.begin(), editor.rows.end(), [](const OutlineRow& row) {
    return std::holds_alternative<OutlineSelection::Order>(row.selection.row);
  }));
  return card;
}

SelectionCard::Item item_card(const EditorState& editor, const client::DesignItemView& item) {
  SelectionCard::Item card;
  card.item = item;
  if (auto at = editor.product_forms.find(item.product); at != editor.product_forms.end()) card.fields = at->second;
  if (auto at = editor.size_presets.find(item.product); at != editor.size_presets.end()) card.presets = at->second;
  // Tested only after both lookups, because it needs the presets and the form fields.
  if (presets_have_selector(card.presets, card.fields)) card.presets.clear();
  // Form values go in first and the design's own stock values overwrite them by key, so a key the
  // design lacks keeps the form's value. Swapping the two steps would hide the design's settings.
  for (const client::FormFieldSpec& field : editor.stock_form) card.stock_values[field.key] = form_field_json(field);
  if (editor.design) {
    if (editor.design->stock.is_object())
      for (const auto& [key, value] : editor.design->stock.items()) card.stock_values[key] = value;
    if (item.insert) card.fits_in = fits_in_choices(editor.design->items, item.id);
    card.stocks = stock_choices(editor.design->stocks);
  }
  card.stock_roles = product_stock_roles(editor.products, item.product);
  return card;
}

SelectionCard::Part part_card(const OutlineSelection::Part& part) {
  SelectionCard::Part card;
  card.item_id = part.item.id.text();
  card.part = part.part;
  card.width = part.width;
  card.height = part.height;
  // `next` carries the search position from one call to the next; the loop ends at the first empty
  // answer, so a part without mounts gives an empty list.
  std::size_t next = 0;
  while (std::optional<IndexedMount> mount = next_part_mount(part.item.mounts, part.part, next))
    card.mounts.push_back(std::move(*mount));
  return card;
}

// The sheet's highlight follows the selected key in the held design.
SheetSelection sheet_selection_of(const EditorState& editor) {
  SheetSelection out;
  const OutlineKey& key = editor.selection_key;
  if (!key.item || !editor.design) return out;
  const std::vector<client::DesignItemView>& items = editor.design->items;
  auto at = std::find_if(items.begin(), items.end(), [&](const client::DesignItemView& item) { return item.id.text() == *key.item; });
  if (at == items.end()) return out;
  out.item_index = static_cast<std::size_t>(at - items.begin());
  if (key.part) {
    out.part = key.part;
  } else if (key.decal) {
    // A decal's key carries no part, so the part is read from the decal as the design holds it
    // now.
    auto decal = std::find_if(at->decals.begin(), at->decals.end(),
                              [&](const client::Decal& d) { return d.id && *d.id == *key.decal; });
    if (decal != at->decals.end()) out.part = decal->part;
  }
  return out;
}

}  // namespace

// Expects `editor.selection_key` to match `selection` already, since the sheet's highlight is
// worked out from the key and the card from the argument.
void build_selection_cards(EditorState& editor, std::optional<OutlineSelection> selection) {
  SelectionCard card;
  bool changed = false;
  std::optional<std::string> failure;
  SheetSelection on_sheet;
  {
    std::lock_guard guard(editor.lock);
    // Must be asked before the next line overwrites the previous selection it compares with.
    changed = cards_changed(editor.selection, selection);
    editor.selection = selection;
    if (!selection || !std::holds_alternative<OutlineSelection::Decal>(selection->row)) editor.decal_edit.reset();
    if (selection) {
      if (const auto* order = std::get_if<OutlineSelection::Order>(&selection->row)) {
        card.card = order_card(editor, order->name);
      } else if (const auto* item = std::get_if<OutlineSelection::Item>(&selection->row)) {
        card.card = item_card(editor, item->item);
      } else if (const auto* part = std::get_if<OutlineSelection::Part>(&selection->row)) {
        card.card = part_card(*part);
      } else if (const auto* decal = std::get_if<OutlineSelection::Decal>(&selection->row)) {
        // A refresh of the decal being edited keeps the part the form was made under.
        std::string part_name = changed || !editor.decal_edit ? decal->part : editor.decal_edit->part_name;
        Result<DecalEdit, DecalFormError> edit =
            decal_edit_from_decal(std::move(part_name), decal->width, decal->height, decal->decal);
        if (edit) {
          card.card = SelectionCard::Decal{decal->part, decal->width, decal->height, edit->form,
                                           editor.engraving_fonts, stock_is_two_sided(editor.design, editor.stock_form)};
          editor.decal_edit = std::move(*edit);
        } else {
          // On failure the card keeps its empty default, the old edit goes too, and the error text
          // waits until the lock is released.
          editor.decal_edit.reset();
          failure = decal_form_error_text(edit.error());
        }
      }
    }
    on_sheet = sheet_selection_of(editor);
  }
  if (failure) editor.access->show_status(*failure);
  if (editor.view) editor.view->show_cards(card, changed);
  if (editor.select_on_sheet) editor.select_on_sheet(std::move(on_sheet));
}

// Handing back the stored selection makes cards_changed answer false, so an open decal form keeps
// its part. It is copied out first because build_selection_cards takes the lock itself.
void refresh_selected_card(EditorState& editor) {
  std::optional<OutlineSelection> selection;
  {
    std::lock_guard guard(editor.lock);
    selection = editor.selection;
  }
  build_selection_cards(editor, std::move(selection));
}

PartPlacementMap build_part_placement_map(const std::vector<client::PartPlacement>& placements,
                                          const std::vector<std::string>& item_ids) {
  PartPlacementMap map;
  for (const client::PartPlacement& placement : placements) {
    // With ids a and b, scope "item-1" leads to b, while "item-2" is past the end and skipped.
    // `item_ids` must therefore be in the order the placements were numbered by.
    const std::optional<std::uint64_t> index = item_number_in_classes(placement.scope);
    if (!index || *index >= item_ids.size()) continue;
    std::vector<PlacedPart>& parts = map[item_ids[*index]];
    if (std::any_of(parts.begin(), parts.end(), [&](const PlacedPart& p) { return p.name == placement.name; }))
      continue;
    parts.push_back(PlacedPart{placement.name, placement.local_width, placement.local_height});
  }
  return map;
}

client::ClientResult<std::vector<client::PartPlacement>> fetch_part_placements(const client::Client& client,
                                                                             const std::string& design_id,
                                                                             const std::vector<std::string>& stock_ids) {
  if (stock_ids.empty()) return client::placements(client, design_id);
  std::vector<client::PartPlacement> all;
  for (const std::string& stock : stock_ids) {
    client::ClientResult<std::vector<client::PartPlacement>> some =
        client::placements(client.for_stock(std::string_view(stock)), design_id);
    // A failure on the second of three stocks drops the first stock's placements too and never
    // asks for the third.
    if (!some) return some;
    all.insert(all.end(), std::make_move_iterator(some->begin()), std::make_move_iterator(some->end()));
  }
  return all;
}

namespace {

// Ends the running fetch: answers whether one more was asked for meanwhile
// (the in-flight mark then stays set for it).
bool settle_placements_gate(EditorState& editor) {
  std::lock_guard guard(editor.lock);
  // The mark takes the request flag's value before that flag is cleared. If it stays true the
  // caller must start a fetch; if it becomes false the next request starts one itself.
  editor.placements_in_flight = editor.placements_requested_again;
  editor.placements_requested_again = false;
  return editor.placements_in_flight;
}

// Starts the fetch for the current design, the in-flight mark already set.
void start_placements_fetch(EditorState& editor) {
  const std::optional<std::string> design_id = editor.access->current_design_id();
  std::shared_ptr<const service::Executor> ui = editor.access->ui_executor();
  if (!design_id || !ui) {
    // Nothing can be fetched, but the mark is already set and must be settled, or later requests
    // would only queue behind a fetch that never ran. The call repeats only if a request came in
    // meanwhile.
    if (settle_placements_gate(editor)) start_placements_fetch(editor);
    return;
  }
  std::vector<std::string> item_ids, stock_ids;
  {
    // Ids are copied now because the answer's item numbers index into this very list, even if the
    // design's items change while the fetch runs.
    std::lock_guard guard(editor.lock);
    if (editor.design) {
      for (const client::DesignItemView& item : editor.design->items) item_ids.push_back(item.id.text());
      for (const client::StockView& stock : editor.design->stocks) stock_ids.push_back(stock.id);
    }
  }
  editor.access->lane(LaneKind::Client)([client = editor.client, design_id = *design_id, item_ids = std::move(item_ids),
                                         stock_ids = std::move(stock_ids), weak = editor.self, ui]() mutable {
    client::ClientResult<std::vector<client::PartPlacement>> result = fetch_part_placements(client, design_id, stock_ids);
    (*ui)([design_id = std::move(design_id), item_ids = std::move(item_ids), weak = std::move(weak),
           result = std::move(result)]() mutable {
      if (std::shared_ptr<EditorState> editor = weak.lock())
        apply_part_placements(*editor, design_id, item_ids, std::move(result));
    });
  });
}

}  // namespace

void request_part_placements(EditorState& editor) {
  {
    std::lock_guard guard(editor.lock);
    // Requests during a fetch fold into one: five of them set the same flag and lead to a single
    // further fetch.
    if (editor.placements_in_flight) {
      editor.placements_requested_again = true;
      return;
    }
    editor.placements_in_flight = true;
  }
  start_placements_fetch(editor);
}

void apply_part_placements(EditorState& editor, const std::string& design_id, const std::vector<std::string>& item_ids,
                           client::ClientResult<std::vector<client::PartPlacement>> result) {
  if (editor.access->current_design_id() == design_id) {
    if (result) {
      PartPlacementMap map = build_part_placement_map(*result, item_ids);
      {
        std::lock_guard guard(editor.lock);
        editor.placed_parts = std::move(map);
      }
      sync_selection(editor);
    } else if (result.error().status != 404) {
      editor.access->show_status("Error: " + result.error().message);
    }
  }
  // Reached for failures and for answers to a design no longer current as well: while the
  // in-flight mark stays set, request_part_placements starts nothing.
  if (settle_placements_gate(editor)) start_placements_fetch(editor);
}

}  // namespace kolvo::ui
