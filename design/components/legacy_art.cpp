/*
 * Rebuilds the old logo and watermark parameters as svg decals and strips the parameters
 * afterwards. legacy_art_decals reads the settings without changing them, and
 * remove_legacy_art_params takes the same keys away, so the decals must be made first or there is
 * nothing left to make them from.
 */
#include "design/components/legacy_art.h"

#include <cmath>
#include <limits>

#include "design/components/setting_readers.h"
#include "geometry/point.h"

namespace kolvo::design {
namespace {

// An entry with the key that is not a number is passed over. With no number entry, or an empty
// schema, the result is 0.
double schema_default(const document::SettingsSchema& schema, std::string_view key) {
  for (const document::SettingEntry& entry : schema.entries) {
    if (entry.key() != key) continue;
    if (const document::NumberSetting* number = entry.number()) return number->default_value;
  }
  return 0.0;
}

}  // namespace

bool has_legacy_art_params(const mark_base::Settings& params) {
  for (std::string_view key : kLegacyArtParams)
    if (params.find(key) != nullptr) return true;
  return false;
}

Result<std::vector<document::Decal>> legacy_art_decals(const product::Product& product, const mark_base::Settings& params,
                                             double default_thickness) {
  std::vector<document::Decal> decals;
  if (product.id() != "project_box") return decals;
  KOLVO_TRY(std::shared_ptr<const document::SettingsSchema> schema, product.product_settings_schema());
  const document::SettingsSchema empty;
  // Refers to the product's schema or to the local empty one without copying; `schema` and `empty`
  // must both outlive it.
  const document::SettingsSchema& form = schema ? *schema : empty;
  const double length = setting_number_or(params, "L", schema_default(form, "L"));
  const double width = setting_number_or(params, "W", schema_default(form, "W"));
  const double height = setting_number_or(params, "H", schema_default(form, "H"));
  const double thickness = setting_number_or(params, "T", default_thickness);

  if (std::string logo = setting_text(params.find("LOGO_PATH")); !logo.empty()) {
    const double width_fraction = setting_number_or(params, "LOGO_WIDTH_FRAC", 0.5);
    const double height_fraction = setting_number_or(params, "LOGO_HEIGHT_FRAC", 0.55);
    // With H 100 and T 3 the band runs from 13 to 100: the logo is centred at 56.5 and, at the
    // default fraction, is 87 * 0.55 = 47.85 high.
    const double band_bottom = thickness + height / 10;  // above the floor joint
    decals.push_back(document::Decal::create("long_wall", "svg", logo, length * 0.5, geometry::midpoint(height, band_bottom),
                                   width_fraction * length, (height - band_bottom) * height_fraction, 0, "logo"));
  }
  if (std::string watermark = setting_text(params.find("WATERMARK_PATH")); !watermark.empty()) {
    const double inset = setting_number_or(params, "WM_INSET", 32);
    const double size = setting_number_or(params, "WM_SIZE", 18);
    // The inset counts back from the wall's width but up from zero: W 120 with the default inset
    // places the mark at (88, 32).
    decals.push_back(document::Decal::create("end_wall", "svg", watermark, width - inset, inset, size, size, 0, "watermark"));
  }
  return decals;
}

void remove_legacy_art_params(mark_base::Settings& params) {
  if (!has_legacy_art_params(params)) return;
  // The values are edited in a copy and a new Settings is built from it, with the read keys handed
  // over so that record is not lost.
  mark_base::Settings::Map kept = params.values();
  for (std::string_view key : kLegacyArtParams) {
    if (auto found = kept.find(key); found != kept.end()) kept.erase(found);
  }
  params = mark_base::Settings(std::move(kept), params.read_keys());
}

}  // namespace kolvo::design
