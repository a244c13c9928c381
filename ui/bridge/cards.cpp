/*
 * Turns the editor's selection card into the flat records the outline's cards display: texts, list
 * positions and enabled flags in place of keys and optional values. `show_cards` looks at which
 * alternative the card variant holds, has the matching function build a panel and gives it to the
 * window's outline. The builders read only their argument and constant tables, so they can run
 * without a window. Lists and the positions into them are built from the same source, so a change
 * to one side's order or offset has to be made on the other too.
 */
#include "ui/bridge/cards.h"

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "ui/bridge/dialogs.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window.h"
#include "ui/core/form_values.h"
#include "ui/widgets/main_window.h"

namespace kolvo::ui::bridge {

namespace {

// Positions and counts in the panels are 32-bit while the card counts in wider types, so this is
// the highest one a panel can hold.
constexpr std::int32_t kMaxIndex = std::numeric_limits<std::int32_t>::max();

std::string placing_note(const SelectionCard::Order& order) {
  if (order.placing_mode == "fixed")
    return "Its parts keep to a " + format_number_text(std::nullopt, order.width) + " \u00d7 " +
           format_number_text(std::nullopt, order.length) + " mm area.";
  if (order.order_count < 2) return "Takes the whole board.";
  if (order.placing_mode == "distribute") return "Its parts fill the room the other orders leave.";
  return "Its parts keep to the smallest area that holds them.";
}

// The position of the first choice with this key, or `missing`.
std::int32_t position_of(const CardChoices& choices, const std::string& key, std::int32_t missing) {
  // The second bound keeps the cast to 32 bits from overflowing; a key that first occurs beyond it
  // counts as missing.
  for (std::size_t i = 0; i < choices.size() && i <= static_cast<std::size_t>(kMaxIndex); ++i)
    if (choices[i].key == key) return static_cast<std::int32_t>(i);
  return missing;
}

}  // namespace

OrderPanel order_panel(const SelectionCard::Order& order) {
  OrderPanel panel;
  panel.name = order.name;
  panel.item_count = widget_index(order.item_count, kMaxIndex);
  // A mode text other than these two shows as 0, and `CardEventRouter::order_placing` accepts the
  // same three numbers back.
  panel.placing_mode = order.placing_mode == "fixed" ? 1 : order.placing_mode == "distribute" ? 2 : 0;
  panel.width = order.width;
  panel.length = order.length;
  panel.note = placing_note(order);
  panel.has_items = order.item_count > 0;
  // An order without items has nothing to ungroup.
  panel.can_ungroup = order.order_count > 1 && !order.name.empty() && panel.has_items;
  return panel;
}

ItemPanel item_panel(const SelectionCard::Item& card) {
  const client::DesignItemView& item = card.item;
  ItemPanel panel;
  panel.id = item.id.text();
  // This name stays when none of the fields belongs to the "item" section; otherwise the first
  // such section's label replaces it.
  panel.tab = "item";
  for (const FieldSectionKey& group : field_section_keys(card.fields))
    if (group.key == "item") {
      panel.tab = group.label;
      break;
    }
  panel.quantity = item.quantity;
  panel.readouts.reserve(item.readouts.size());
  for (const client::Readout& readout : item.readouts) panel.readouts.push_back({readout.label, readout.value});
  panel.warnings.reserve(item.warnings.size());
  for (const std::string& warning : item.warnings) panel.warnings.push_back("\u26a0 " + warning);
  panel.presets.reserve(card.presets.size());
  for (const client::SizePresetView& preset : card.presets) panel.presets.push_back(preset.label);
  panel.fields = build_form_fields(card.fields, item.params, card.stock_values);
  panel.fits_in_shown = item.insert;
  panel.boxes.reserve(card.fits_in.size());
  for (const Choice& box : card.fits_in) panel.boxes.push_back(box.label);
  panel.fits_in = position_of(card.fits_in, item.fits_in.text(), -1);
  // Three states in one number: -1 when the item has no such setting, 1 when it is on and 0 when
  // it is off.
  panel.full_height = item.full_height ? (*item.full_height ? 1 : 0) : -1;
  panel.fill_finish = item.fill_finish == "fill" ? 1 : item.fill_finish == "outline" ? 2 : 0;
  panel.stocks.reserve(card.stocks.size());
  for (const Choice& stock : card.stocks) panel.stocks.push_back(stock.label);
  // A stock that is not found falls back to the first entry, whereas a box that is not found
  // selects nothing.
  panel.stock = position_of(card.stocks, item.stock.text(), 0);
  panel.stock_roles.reserve(card.stock_roles.size());
  panel.role_stocks.reserve(card.stock_roles.size());
  for (const client::StockRoleView& role : card.stock_roles) {
    panel.stock_roles.push_back(role.label);
    const auto chosen = item.stock_roles.find(role.id);
    // A role without a chosen stock and a role whose stock is not listed both end up as -1 here,
    // so they look the same in the panel.
    const std::int32_t position = chosen == item.stock_roles.end() ? -1 : position_of(card.stocks, chosen->second.text(), -1);
    // Shifted by one because 0 means no listed stock: the stock at position 2 becomes 3. The
    // largest position is turned into 0 as well, since adding one to it would overflow a signed
    // integer.
    panel.role_stocks.push_back(position < 0 || position == kMaxIndex ? 0 : position + 1);
  }
  return panel;
}

std::vector<std::string> decal_spot_labels() {
  std::vector<std::string> labels;
  labels.reserve(kDecalPlacements.size());
  for (const DecalCodeName& placement : kDecalPlacements) labels.emplace_back(placement.label);
  return labels;
}

PartPanel part_panel(const SelectionCard::Part& part) {
  PartPanel panel;
  panel.name = part.part;
  panel.spots = decal_spot_labels();
  // Only this copy of the list gets the other wording; the decal card keeps the table's first
  // label. The table needs at least one entry, as `front` on an empty vector is undefined.
  panel.spots.front() = "At X and Y";
  panel.mounts.reserve(part.mounts.size());
  for (const IndexedMount& indexed : part.mounts) {
    const client::Mount& mount = indexed.mount;
    MountRow row;
    // The id is the mount's own index carried by the card, not the row's place in this panel, so
    // the two may differ.
    row.id = widget_index(indexed.index, kMaxIndex);
    row.diameter = mount.diameter;
    row.length = mount.length;
    row.angle = mount.angle;
    const Result<DecalPlacement> placement = parse_decal_placement(mount.placement);
    // A placement text that cannot be parsed falls back to position 0, the same as no placement.
    row.spot = placement ? static_cast<std::int32_t>(placement_card_index(*placement)) : 0;
    // Any placement text, even one the list lacks, makes x and y offsets.
    const bool placed = !mount.placement.empty();
    row.x = placed ? mount.offset_x : mount.x;
    row.y = placed ? mount.offset_y : mount.y;
    panel.mounts.push_back(row);
  }
  return panel;
}

DecalPanel decal_panel(const SelectionCard::Decal& card) {
  const DecalForm& form = card.form;
  DecalPanel panel;
  panel.part = card.part;
  for (const DecalCodeName& kind : kDecalKinds) panel.kinds.emplace_back(kind.label);
  // The enum's value serves as the position in the list filled above, so `kDecalKinds` has to keep
  // the order of `DecalKind`; the anchor below depends on its table in the same way.
  panel.kind = static_cast<std::int32_t>(form.kind);
  panel.face = form.back ? 1 : 0;
  panel.back_allowed = card.two_sided;
  // Set before the switch because the SVG case overwrites it; moved below, the whole document
  // would land in the line.
  panel.payload = form.payload;
  panel.payload_enabled = true;
  switch (form.kind) {
    case DecalKind::Qr:
    case DecalKind::DataMatrix:
      panel.payload_caption = "URL or text";
      break;
    case DecalKind::Text:
      panel.payload_caption = "Text";
      // Outlined by the kind: mode 1 comes with the card's list of fonts, mode 2 with no list, and
      // the other kinds keep the panel's default mode.
      panel.font_mode = 1;
      panel.fonts = card.fonts;
      break;
    case DecalKind::FilledText:
      panel.payload_caption = "Text";
      panel.font_mode = 2;
      break;
    case DecalKind::Svg:
      // The document itself is never shown in the line.
      panel.payload = "(SVG file)";
      panel.payload_caption = "SVG file";
      panel.payload_enabled = false;
      panel.svg_choosable = true;
      break;
    case DecalKind::Rect:
      panel.payload_caption = "(not used for a rectangle)";
      panel.payload_enabled = false;
      break;
  }
  panel.font = form.font;
  panel.qr_enabled = form.kind == DecalKind::Qr;
  panel.qr_level = form.qr_level.value_or("L");
  panel.qr_encoding = form.qr_encoding.value_or("compact");
  panel.spots = decal_spot_labels();
  panel.spot = static_cast<std::int32_t>(placement_card_index(form.placement));
  const bool placed = form.placement != DecalPlacement::None;
  // Centring along one axis leaves just the other offset free: with `CenterH` the x offset is
  // enabled and y is not, with `CenterV` it is the reverse. Without a placement both are off and
  // the plain x and y apply.
  panel.offset_x_enabled = placed && form.placement != DecalPlacement::CenterV;
  panel.offset_y_enabled = placed && form.placement != DecalPlacement::CenterH;
  panel.margin = form.placement_margin;
  for (const DecalCodeName& anchor : kDecalAnchors) panel.anchors.emplace_back(anchor.label);
  panel.anchor = static_cast<std::int32_t>(form.anchor);
  panel.offset_x = form.offset_x;
  panel.offset_y = form.offset_y;
  panel.x = form.x;
  panel.y = form.y;
  panel.width = form.width;
  panel.height = form.height;
  // Whole rotations are dropped, so 5 quarter turns show as 1.
  panel.turns = static_cast<std::int32_t>(form.quarter_turns % 4);
  panel.block = form.block;
  // A finish other than these two texts, an empty one included, shows as 0.
  panel.fill_finish = form.fill_finish == "fill" ? 1 : form.fill_finish == "outline" ? 2 : 0;
  return panel;
}

void OutlinePresenter::show_cards(const SelectionCard& card, bool changed) {
  ui_thread_state().with_window([&](widgets::MainWindow& window) {
    if (const auto* order = std::get_if<SelectionCard::Order>(&card.card)) {
      window.outline().show_order_card(order_panel(*order), changed);
    } else if (const auto* item = std::get_if<SelectionCard::Item>(&card.card)) {
      window.outline().show_item_card(item_panel(*item), changed);
    } else if (const auto* part = std::get_if<SelectionCard::Part>(&card.card)) {
      window.outline().show_part_card(part_panel(*part), changed);
    } else if (const auto* decal = std::get_if<SelectionCard::Decal>(&card.card)) {
      window.outline().show_decal_card(decal_panel(*decal), changed);
    } else if (std::holds_alternative<std::monostate>(card.card)) {
      window.outline().show_nothing_selected();
    }
  });
}

}  // namespace kolvo::ui::bridge
