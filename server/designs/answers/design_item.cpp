/*
 * Flattens the document's decals and mounts into answer records, and writes design items and
 * kept-aside entries as JSON. The member lists exist once, as templates over the object type, and
 * run over two back ends: BorrowedDirect around the answer's writer and ValueObject around an
 * ordered JSON value. That sharing is what keeps the two forms alike in members and order. Objects
 * and arrays are opened with their size given up front, so a member added to a list must also be
 * added to its count. Nothing is kept between calls.
 */
#include "server/designs/answers/design_item.h"

#include <algorithm>
#include <utility>

#include "api_model/decal_forms.h"
#include "api_model/record_forms.h"

namespace kolvo::server {

using nlohmann::ordered_json;
namespace aj = api_model;

namespace {

using namespace api_model::record_forms;

// The members written whatever the item holds: id, product, quantity, enabled, order, params,
// readouts, decals and warnings. The last three lists are written even when empty, so they count
// here.
constexpr std::size_t kItemAlwaysMembers = 9;

// Asked both when counting and when writing, so that the two cannot disagree about the placing
// member.
bool writes_placing(const document::OrderPlacing& placing) { return placing.mode != document::OrderPlacing::Mode::Auto; }

// Must test the same conditions as item_members, one term for each optional member. An enabled
// item with two mounts, a stock and nothing else optional gives 9 + 1 + 1 = 11; the two mounts
// share one array and so count once.
std::size_t item_member_count(const DesignItem& item) {
  return kItemAlwaysMembers + (writes_placing(item.placing) ? 1 : 0) + (item.mounts.empty() ? 0 : 1) +
         (item.fits_in.empty() ? 0 : 1) + (item.full_height ? 1 : 0) + (item.fill_finish ? 1 : 0) +
         (item.room ? 1 : 0) + (item.insert ? 1 : 0) + (item.stock.empty() ? 0 : 1) +
         (item.stock_roles.empty() ? 0 : 1);
}

// Writes the 11 members that items announce when opening a mount's object, then closes that object
// itself, so the caller must not end it again.
template <class Object>
Status mount_members(Object& o, const MountRecord& m) {
  KOLVO_TRY_STATUS(o.str("part", m.part));
  KOLVO_TRY_STATUS(o.f64("x", m.x));
  KOLVO_TRY_STATUS(o.f64("y", m.y));
  KOLVO_TRY_STATUS(o.f64("diameter", m.diameter));
  KOLVO_TRY_STATUS(o.f64("length", m.length));
  KOLVO_TRY_STATUS(o.f64("angle", m.angle));
  KOLVO_TRY_STATUS(o.str("placement", m.placement));
  KOLVO_TRY_STATUS(o.f64("placement_margin", m.placement_margin));
  KOLVO_TRY_STATUS(o.str("anchor", m.anchor));
  KOLVO_TRY_STATUS(o.f64("offset_x", m.offset_x));
  KOLVO_TRY_STATUS(o.f64("offset_y", m.offset_y));
  return o.end();
}

// Writes one item into an object opened with item_member_count(item) and closes it. The order of
// the calls is the order of the members in both forms of the answer.
template <class Object>
Status item_members(Object& o, const DesignItem& item) {
  KOLVO_TRY_STATUS(o.str("id", item.id));
  KOLVO_TRY_STATUS(o.str("product", item.product));
  KOLVO_TRY_STATUS(o.i32("quantity", item.quantity));
  KOLVO_TRY_STATUS(o.boolean("enabled", item.enabled));
  KOLVO_TRY_STATUS(o.str("order", item.order));
  if (writes_placing(item.placing)) {
    // The three members are written for each mode but auto; width and length are sent as the
    // record holds them, so whoever fills the record decides what they say for a mode without a
    // size.
    KOLVO_TRY(auto placing, o.object("placing", 3));
    KOLVO_TRY_STATUS(placing.str("mode", document::order_placing_mode_name(item.placing.mode)));
    KOLVO_TRY_STATUS(placing.f64("width", item.placing.width));
    KOLVO_TRY_STATUS(placing.f64("length", item.placing.length));
    KOLVO_TRY_STATUS(placing.end());
  }
  KOLVO_TRY_STATUS(o.map("params", item.params));
  {
    KOLVO_TRY(auto readouts, o.array("readouts", item.readouts.size()));
    for (const Readout& readout : item.readouts) {
      KOLVO_TRY(auto object, readouts.object(2));
      KOLVO_TRY_STATUS(object.str("label", readout.label));
      KOLVO_TRY_STATUS(object.str("value", readout.value));
      KOLVO_TRY_STATUS(object.end());
    }
    KOLVO_TRY_STATUS(readouts.end());
  }
  KOLVO_TRY_STATUS(decals_member(o, item.decals));
  // Unlike readouts and decals, an empty mount list leaves the member out, which is why
  // item_member_count tests it too.
  if (!item.mounts.empty()) {
    KOLVO_TRY(auto mounts, o.array("mounts", item.mounts.size()));
    for (const MountRecord& mount : item.mounts) {
      KOLVO_TRY(auto object, mounts.object(11));
      KOLVO_TRY_STATUS(mount_members(object, mount));
    }
    KOLVO_TRY_STATUS(mounts.end());
  }
  KOLVO_TRY_STATUS(o.strings("warnings", item.warnings));
  if (!item.fits_in.empty()) KOLVO_TRY_STATUS(o.str("fits_in", item.fits_in));
  // Tests whether the value is set, not whether it is true: a set false is written as false, and
  // only an unset one is left out. The two flags room and insert below work the other way and
  // never appear as false.
  if (item.full_height) KOLVO_TRY_STATUS(o.boolean("full_height", *item.full_height));
  if (item.fill_finish) KOLVO_TRY_STATUS(o.str("fill_finish", *item.fill_finish));
  if (item.room) KOLVO_TRY_STATUS(o.boolean("room", true));
  if (item.insert) KOLVO_TRY_STATUS(o.boolean("insert", true));
  if (!item.stock.empty()) KOLVO_TRY_STATUS(o.str("stock", item.stock));
  if (!item.stock_roles.empty()) {
    // The role names are the member names. They come from a map, so they are unique and the
    // announced size is exact.
    KOLVO_TRY(auto roles, o.object("stock_roles", item.stock_roles.size()));
    for (const auto& [role, stock] : item.stock_roles) KOLVO_TRY_STATUS(roles.str(role, stock));
    KOLVO_TRY_STATUS(roles.end());
  }
  return o.end();
}

// Opens and closes only the array; the enclosing design object stays open for the members that
// follow it.
template <class Object>
Status items_member(Object& design, const std::vector<DesignItem>& items) {
  KOLVO_TRY(auto array, design.array("items", items.size()));
  for (const DesignItem& item : items) {
    KOLVO_TRY(auto object, array.object(item_member_count(item)));
    KOLVO_TRY_STATUS(item_members(object, item));
  }
  return array.end();
}

// Each entry has a fixed set of four members, so no counting function is needed here.
template <class Object>
Status kept_aside_member(Object& design, const std::vector<KeptAsideEntry>& entries) {
  KOLVO_TRY(auto array, design.array("kept_aside", entries.size()));
  for (const KeptAsideEntry& entry : entries) {
    KOLVO_TRY(auto o, array.object(4));
    KOLVO_TRY_STATUS(o.i32("index", entry.index));
    KOLVO_TRY_STATUS(o.str("product", entry.product));
    KOLVO_TRY_STATUS(o.i32("quantity", entry.quantity));
    KOLVO_TRY_STATUS(o.str("reason", entry.reason));
    KOLVO_TRY_STATUS(o.end());
  }
  return array.end();
}

}  // namespace

// The names are string literals, so the returned view stays valid for the whole run.
std::string_view placement_answer_name(const std::optional<document::PlacementSpot>& spot) {
  if (!spot) return "";
  switch (*spot) {
    case document::PlacementSpot::Center: return "CENTER";
    case document::PlacementSpot::CenterH: return "CENTER_H";
    case document::PlacementSpot::CenterV: return "CENTER_V";
    case document::PlacementSpot::TopLeft: return "TOP_LEFT";
    case document::PlacementSpot::TopRight: return "TOP_RIGHT";
    case document::PlacementSpot::BottomLeft: return "BOTTOM_LEFT";
    case document::PlacementSpot::BottomRight: return "BOTTOM_RIGHT";
  }
  return "";
}

std::string_view anchor_answer_name(document::Anchor anchor) {
  switch (anchor) {
    case document::Anchor::Center: return "CENTER";
    case document::Anchor::TopLeft: return "TOP_LEFT";
    case document::Anchor::TopCenter: return "TOP_CENTER";
    case document::Anchor::TopRight: return "TOP_RIGHT";
    case document::Anchor::MiddleLeft: return "MIDDLE_LEFT";
    case document::Anchor::MiddleRight: return "MIDDLE_RIGHT";
    case document::Anchor::BottomLeft: return "BOTTOM_LEFT";
    case document::Anchor::BottomCenter: return "BOTTOM_CENTER";
    case document::Anchor::BottomRight: return "BOTTOM_RIGHT";
  }
  // Reached only by a value outside the enumeration; an anchor then reads as centred, where a
  // placement in the same case reads as blank.
  return "CENTER";
}

// Copies the decal as it stands, without checking or clamping its values. Spot, anchor, margin and
// offsets sit in the decal's nested placement but lie side by side in the record.
DecalRecord decal_record(const document::Decal& decal, std::string_view id) {
  DecalRecord r;
  r.part = decal.part;
  r.kind = decal.kind;
  r.payload = decal.payload;
  r.x = decal.x;
  r.y = decal.y;
  r.width = decal.width;
  r.height = decal.height;
  r.quarter_turns = decal.quarter_turns;
  r.block = decal.block;
  r.font = decal.font;
  r.placement = placement_answer_name(decal.placement.spot);
  r.placement_margin = decal.placement.placement_margin;
  r.anchor = anchor_answer_name(decal.placement.anchor);
  r.offset_x = decal.placement.offset_x;
  r.offset_y = decal.placement.offset_y;
  r.id = std::string(id);
  r.qr_level = decal.qr_level;
  r.qr_encoding = decal.qr_encoding;
  // The front face leaves the member unset instead of naming it, so a reader has to take a missing
  // face as the front.
  if (decal.face == document::Face::Back) r.face = "back";
  // A finish that is neither Fill nor Outline stays unset, which tells an inherited finish from a
  // chosen one.
  if (decal.fill_finish == document::FillFinish::Fill) r.fill_finish = "fill";
  if (decal.fill_finish == document::FillFinish::Outline) r.fill_finish = "outline";
  return r;
}

std::vector<DecalRecord> decal_records(const std::vector<document::Decal>& decals, const std::vector<std::string>& ids) {
  std::vector<DecalRecord> records;
  // Three decals with two ids give two records, so neither list is read past its end.
  const std::size_t count = std::min(decals.size(), ids.size());
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) records.push_back(decal_record(decals[i], ids[i]));
  return records;
}

MountRecord mount_record(const document::Mount& mount) {
  MountRecord r;
  r.part = mount.part;
  r.placement = placement_answer_name(mount.placement.spot);
  r.anchor = anchor_answer_name(mount.placement.anchor);
  r.x = mount.x;
  r.y = mount.y;
  r.diameter = mount.diameter;
  r.length = mount.length;
  r.angle = mount.angle;
  r.placement_margin = mount.placement.placement_margin;
  r.offset_x = mount.placement.offset_x;
  r.offset_y = mount.placement.offset_y;
  return r;
}

// Wraps the caller's writer without ending it: the design object must be open before the call and
// is still open after a successful one.
Status write_design_items(aj::ObjectWriter& design, const std::vector<DesignItem>& items) {
  BorrowedDirect direct(design);
  return items_member(direct, items);
}

Status write_kept_aside(aj::ObjectWriter& design, const std::vector<KeptAsideEntry>& entries) {
  BorrowedDirect direct(design);
  return kept_aside_member(direct, entries);
}

// Runs the same template as write_design_items over a value, so a change to the item's members
// reaches the compact answer without a second edit.
void design_items_to_value(ordered_json& design, const std::vector<DesignItem>& items) {
  ValueObject object(design);
  (void)items_member(object, items);
}

void kept_aside_to_value(ordered_json& design, const std::vector<KeptAsideEntry>& entries) {
  ValueObject object(design);
  (void)kept_aside_member(object, entries);
}

}  // namespace kolvo::server
