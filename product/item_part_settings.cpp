/*
 * Both functions keep the order and number of their entries: decals go into a new list, while
 * parts are taken by value and changed in place.
 */
#include "product/item_part_settings.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mark/mark_template.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using part::CutListEntry;

Result<std::vector<document::Decal>> fill_decal_payloads(const std::vector<document::Decal>& decals, const Product& product,
                                                       const mark_base::Settings& settings) {
  // All payloads are scanned first, so the readouts are worked out at most once for the whole
  // list.
  const bool has_fields = std::any_of(decals.begin(), decals.end(), [](const document::Decal& decal) {
    return !mark::find_template_placeholders(decal.payload).empty();
  });
  mark::TemplateOverrides fields;
  if (has_fields) {
    KOLVO_TRY(std::vector<ReadoutRow> readouts, product.readouts(settings));
    for (ReadoutRow& row : readouts) fields.emplace_back(std::move(row.label), std::move(row.text));
  }
  std::vector<document::Decal> out;
  out.reserve(decals.size());
  for (const document::Decal& decal : decals) {
    // Rendering runs even when fields is empty, since a payload may still hold settings keys.
    std::string text = mark::render_mark_template(decal.payload, fields, settings);
    out.push_back(text == decal.payload ? decal : decal.with_payload(text));
  }
  return out;
}

std::vector<CutListEntry> apply_sheet_sides(std::vector<CutListEntry> parts, const mark_base::Settings& settings) {
  if (settings.text_or_number("SHEET_SIDES", "one") == "two") return parts;
  for (CutListEntry& part : parts) {
    // The geometry is moved out and the result assigned back; parts without a back face are left
    // untouched.
    if (part.geometry.back) part.geometry = part::with_back_face(std::move(part.geometry), nullptr);
  }
  return parts;
}

}  // namespace kolvo::product
