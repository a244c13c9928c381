/*
 * Turns one saved item table into a cut-list item. Small readers fetch single keys and supply
 * defaults, row readers build decals and mounts from them, and read_component_item runs these in a
 * fixed order that decides which of several problems is reported. The defaults mirror what
 * item_to_toml leaves out when it writes, so the two sides must change together. The product is
 * needed halfway, to find file parameters and convert old art, and again at the end to create and
 * check the item.
 */
#include "design/component_library/component_item.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "base/unicode.h"
#include "design/catalog_shelves.h"
#include "design/components/file_references.h"
#include "design/components/legacy_art.h"
#include "document/item_quantity.h"
#include "design/item_check.h"
#include "definition/toml_writer.h"

namespace kolvo::design {

using definition::TomlValue;

namespace {

// Components are read with this thickness when the retired logo parameters
// are turned into decals.
constexpr double kLegacyArtThickness = 5.0;

std::string text_of(const TomlValue& table, std::string_view key, std::string_view missing = "") {
  return value_text(table.find(key), missing);
}

// `missing` stands in for an absent key only. A present value that is no number gives 0: a text
// under "lineSpacing" reads as 0, not as 1.2.
double number_of(const TomlValue& table, std::string_view key, double missing = 0.0) {
  const TomlValue* v = table.find(key);
  if (v == nullptr) return missing;
  if (v->is_float()) return v->as_float();
  if (v->is_integer()) return static_cast<double>(v->as_integer());
  return 0.0;
}

// Anything that is no number, or does not fit 32 bits, reads as no turn. Floats are rounded first:
// 2.5 gives 3 and -2.5 gives -3.
std::int32_t quarter_turns_of(const TomlValue& table) {
  const TomlValue* v = table.find("quarterTurns");
  if (v == nullptr) return 0;
  // Both 32-bit limits are exact as doubles, so the comparison is exact at the edges. It has to
  // come before the cast, because converting a double outside the target's range is undefined.
  auto fits = [](double x) {
    return x >= std::numeric_limits<std::int32_t>::min() && x <= std::numeric_limits<std::int32_t>::max();
  };
  if (v->is_integer()) {
    const std::int64_t n = v->as_integer();
    return fits(static_cast<double>(n)) ? static_cast<std::int32_t>(n) : 0;
  }
  if (v->is_float()) {
    const double r = std::round(v->as_float());  // halves away from zero
    // NaN and the infinities survive rounding and end as 0 here.
    return std::isfinite(r) && fits(r) ? static_cast<std::int32_t>(r) : 0;
  }
  return 0;
}

// Fills `out` from the value; the first value that is no parameter value is
// the failure.
Status read_param_value(const TomlValue& v, document::ParamValue& out) {
  switch (v.kind()) {
    case TomlValue::Kind::String: out.value = v.as_string(); return ok();
    case TomlValue::Kind::Integer: out.value = static_cast<double>(v.as_integer()); return ok();
    case TomlValue::Kind::Float: out.value = v.as_float(); return ok();
    // A parameter value is a number, a text or a list, so a boolean is kept as the text "yes" or
    // "no" and is written back as that text.
    case TomlValue::Kind::Boolean: out.value = std::string(v.as_boolean() ? "yes" : "no"); return ok();
    case TomlValue::Kind::Datetime: out.value = v.datetime_text(); return ok();
    case TomlValue::Kind::Array: {
      // Nested arrays read as nested lists: the component writer writes a
      // list parameter's nested lists so, and refusing them would make such a
      // saved component unreadable.
      document::ParamValue::List items(v.as_array().size());
      // The list has its full size beforehand, and each call fills its own slot. `out` is assigned
      // after the loop, so a failing element leaves the caller's value as it was.
      for (std::size_t i = 0; i < items.size(); ++i) {
        const TomlValue& e = v.as_array()[i];
        if (e.is_table()) return fail(definition::toml_value_text(e) + " is not a parameter value");
        KOLVO_TRY_STATUS(read_param_value(e, items[i]));
      }
      out.value = std::move(items);
      return ok();
    }
    case TomlValue::Kind::Table: break;
  }
  return fail(definition::toml_value_text(v) + " is not a parameter value");
}

Result<document::Placement> placement_of(const TomlValue& table) {
  document::Placement placement;
  const TomlValue* spot = table.find("placement");
  // "placement" decides whether the other keys count: without it, "anchor", "placementMargin",
  // "offsetX" and "offsetY" are ignored and the default placement is returned.
  if (spot == nullptr) return placement;
  const std::string spot_text = value_text(spot, "");
  const auto parsed = document::parse_placement(unicode::trim_white_space(spot_text));
  if (!parsed) return fail("unknown placement: " + spot_text + "; placed at its saved x/y instead");
  placement.spot = *parsed;
  // An absent anchor keeps the default of a new Placement; a present but unknown one is a failure.
  if (const TomlValue* anchor = table.find("anchor")) {
    const std::string anchor_text = value_text(anchor, "");
    const auto point = document::parse_anchor_point(unicode::trim_white_space(anchor_text));
    if (!point) return fail("unknown anchor: " + anchor_text + "; placed at its saved x/y instead");
    placement.anchor = *point;
  }
  placement.placement_margin = number_of(table, "placementMargin");
  placement.offset_x = number_of(table, "offsetX");
  placement.offset_y = number_of(table, "offsetY");
  return placement;
}

// The elements of "decals" or "mounts": none when missing; a non-array or a
// non-table element fails.
Result<std::vector<const TomlValue*>> rows_of(const TomlValue& table, std::string_view key) {
  // The rows are pointers into `table`, which must outlive them and stay unchanged while they are
  // in use.
  std::vector<const TomlValue*> rows;
  const TomlValue* list = table.find(key);
  if (list == nullptr) return rows;
  if (!list->is_array()) return fail(std::string(key) + ": not a list");
  for (const TomlValue& row : list->as_array()) {
    if (!row.is_table())
      return fail(definition::toml_value_text(row) + " is not a mapping; " + std::string(key) + " rows are tables");
    rows.push_back(&row);
  }
  return rows;
}

// Payload and font are resolved by kind against the library's folder before the decal is built, so
// the decal carries the resolved forms and a failure to resolve either refuses the component.
Result<document::Decal> decal_of(const TomlValue& t, std::string_view folder) {
  const std::string kind = text_of(t, "kind");
  KOLVO_TRY(std::string payload, resolve_decal_payload(kind, text_of(t, "payload"), folder));
  KOLVO_TRY(std::string font, resolve_decal_font(kind, text_of(t, "font"), folder));
  // The fallbacks "L" and "compact" are the values decal_to_toml omits. Changing them on one side
  // alone would alter saved decals on reading.
  document::Decal decal = document::Decal::create(text_of(t, "part"), kind, payload, number_of(t, "x"), number_of(t, "y"),
                              number_of(t, "width"), number_of(t, "height"), quarter_turns_of(t), text_of(t, "block"))
                    .with_font(font)
                    .with_qr(text_of(t, "qrLevel", "L"), text_of(t, "qrEncoding", "compact"));
  if (const TomlValue* align = t.find("align")) {
    const std::string text = value_text(align, "");
    const auto parsed = document::parse_text_align(text);
    if (!parsed) return fail("unknown align: " + text);
    decal.text_align = *parsed;
  }
  // 1.2 and 0 are likewise the values the writer leaves out.
  decal.line_spacing = number_of(t, "lineSpacing", 1.2);
  decal.pitch = number_of(t, "pitch");
  // Any text but exactly "back" means the front, whereas an unknown align or fillFinish is
  // refused.
  decal.face = text_of(t, "face") == "back" ? document::Face::Back : document::Face::Front;
  if (const TomlValue* finish = t.find("fillFinish")) {
    const std::string text = value_text(finish, "");
    const auto parsed = document::parse_fill_finish(unicode::trim_white_space(text));
    if (!parsed) return fail("unknown fillFinish: " + text);
    decal.fill_finish = *parsed;
  }
  KOLVO_TRY(decal.placement, placement_of(t));
  return decal;
}

// Absent numbers read as 0, which is why mount_to_toml may omit a length or angle of 0.
Result<document::Mount> mount_of(const TomlValue& t) {
  document::Mount mount;
  mount.part = text_of(t, "part");
  mount.x = number_of(t, "x");
  mount.y = number_of(t, "y");
  mount.diameter = number_of(t, "diameter");
  mount.length = number_of(t, "length");
  mount.angle = number_of(t, "angle");
  KOLVO_TRY(mount.placement, placement_of(t));
  return mount;
}

// At least 1 (a smaller count reads as 1), 1 when absent; above the cap the
// component is refused.
Result<std::uint32_t> quantity_of(const TomlValue& table) {
  const TomlValue* v = table.find("quantity");
  std::int64_t n = 1;
  if (v != nullptr && v->is_integer()) n = v->as_integer();
  // NaN is caught before the cast and counts as 1. Fractions are cut off: 2.9 gives 2, while 0.5
  // gives 0 and is then raised to 1 below. A value that is no number leaves the 1 set above.
  if (v != nullptr && v->is_float()) n = std::isnan(v->as_float()) ? 1 : saturating_cast<std::int64_t>(std::trunc(v->as_float()));
  KOLVO_TRY(std::int32_t quantity, document::checked_quantity(std::max<std::int64_t>(n, 1)));
  return static_cast<std::uint32_t>(quantity);
}

bool enabled_of(const TomlValue& table) {
  const TomlValue* v = table.find("enabled");
  if (v == nullptr) return true;
  if (v->is_boolean()) return v->as_boolean();
  // The comparison is exact, so "No" or "OFF" leaves the item enabled, as does a value of any
  // other type, such as the integer 0.
  if (v->is_string()) return v->as_string() != "no" && v->as_string() != "off" && v->as_string() != "false";
  return true;
}

}  // namespace

Result<JobItem> read_component_item(const TomlValue& table, std::string_view library_folder,
                                    const Catalog& catalog) {
  // Translated before the lookup because find_product does not follow renames. The "unknown
  // product" message therefore shows the current id, not the saved one.
  const std::string id = current_product_id(catalog, text_of(table, "product"));

  mark_base::Settings params;
  if (const TomlValue* given = table.find("params")) {
    if (!given->is_table()) return fail("params: not a mapping");
    for (const definition::TomlEntry& e : given->as_table()) {
      document::ParamValue value;
      KOLVO_TRY_STATUS(read_param_value(e.value, value));
      params.set(e.key, std::move(value));
    }
  }

  std::vector<document::Decal> decals;
  KOLVO_TRY(std::vector<const TomlValue*> decal_rows, rows_of(table, "decals"));
  for (const TomlValue* row : decal_rows) {
    KOLVO_TRY(document::Decal decal, decal_of(*row, library_folder));
    decals.push_back(std::move(decal));
  }

  // Null when the id is not listed or the filter rejects its pack. That is not reported yet: the
  // steps needing the product are skipped and the mounts are still read, so a faulty mount is
  // reported ahead of an unknown product.
  std::shared_ptr<const product::Product> product = catalog.find_product(id);
  if (product) {
    KOLVO_TRY(std::vector<std::string> file_keys, product_file_params(*product));
    for (const std::string& key : file_keys) {
      const auto& values = params.values();
      const auto at = values.find(key);
      if (at == values.end()) continue;
      const std::string* text = at->second.text_if();
      // Absent, non-text and empty file parameters are left as they are; there is no path to
      // resolve.
      if (text == nullptr || text->empty()) continue;
      // Such a text refers to an embedded file rather than a path, so it must not reach the path
      // resolution below.
      if (text->starts_with("asset:")) return fail(key + "'s embedded file is missing from the save");
      // `text` points into `params` and must not be used after this call, which replaces the value
      // it points to.
      params.set(key, resolve_file_reference(*text, library_folder));
    }
    // Runs after the file parameters are resolved. The converted decals go behind the table's own,
    // and the old parameters are removed once they have been read, so the item does not carry the
    // same art in both forms.
    if (has_legacy_art_params(params)) {
      KOLVO_TRY(std::vector<document::Decal> art, legacy_art_decals(*product, params, kLegacyArtThickness));
      for (const document::Decal& d : art) decals.push_back(d.with_payload(resolve_file_reference(d.payload, library_folder)));
      remove_legacy_art_params(params);
    }
  }

  std::vector<document::Mount> mounts;
  KOLVO_TRY(std::vector<const TomlValue*> mount_rows, rows_of(table, "mounts"));
  for (const TomlValue* row : mount_rows) {
    KOLVO_TRY(document::Mount mount, mount_of(*row));
    mounts.push_back(std::move(mount));
  }

  // From here on the product is known to exist, as creating the item requires.
  if (!product) return fail("unknown product: " + id);
  KOLVO_TRY(std::uint32_t quantity, quantity_of(table));
  KOLVO_TRY(JobItem item, JobItem::create(product, std::move(params), quantity));
  item.decals = std::move(decals);
  item.mounts = std::move(mounts);
  item.enabled = enabled_of(table);
  // Comes last so that the check is given the finished item, with its decals, mounts and enabled
  // flag in place.
  KOLVO_TRY_STATUS(check_item_for_stock(item, mark_base::Settings()));
  return item;
}

}  // namespace kolvo::design
