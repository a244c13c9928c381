/*
 * Builds the settings entries for engraved decorations and vent fields, with the condition text
 * that decides when each applies. Both builders stop at the first entry that cannot be made, so a
 * caller gets either the complete list or an error. Keys are the declaration's prefix plus a fixed
 * name, and the decoration conditions spell out the same keys, so the two have to change together.
 * Decoration conditions are attached in one pass after all entries exist, vent conditions vent by
 * vent.
 */
#include "document/settings/decoration_settings.h"

#include <optional>
#include <string>
#include <utility>

#include "document/settings/param_settings.h"

namespace kolvo::document {

namespace {

constexpr ChoiceOption kDecorations[] = {
    {"none", "None"}, {"pattern", "Pattern"}, {"logo", "Logo"}, {"logo_pattern", "Logo on a pattern"}};

// "(a) and (b)" when both are given, else whichever is.
std::optional<std::string> both_conditions(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // The parentheses keep an "or" inside either condition from regrouping across the joining "and".
  if (a && b) return "(" + *a + ") and (" + *b + ")";
  return a ? a : b;
}

}  // namespace

Result<std::vector<SettingEntry>> decoration_settings(const definition::DecorationDef& decoration) {
  const std::string& p = decoration.prefix;
  const std::string& group = decoration.group;
  std::vector<SettingEntry> entries;
  // Unwraps one entry: a failure becomes a status that ends the function through KOLVO_TRY_STATUS,
  // and a good entry is moved into the list.
  auto push = [&](Result<SettingEntry> entry) -> Status {
    if (!entry) return fail(std::move(entry).error());
    entries.push_back(std::move(*entry));
    return ok();
  };
  KOLVO_TRY_STATUS(push(fixed_choice(
      setting_def(p + "DECOR", group, "Decoration", "what is engraved on this face, apart from the maker's mark"),
      kDecorations, decoration.style)));
  KOLVO_TRY_STATUS(push(
      fixed_choice(setting_def(p + "PATTERN", group, "Pattern", "the tiling engraved across the face"),
                   tiling_options(), "hex")));
  // The numbers run default, minimum, maximum: 5 mm, allowed from 2 to 20.
  KOLVO_TRY_STATUS(push(number_setting(
      setting_def(p + "PATTERN_SIZE", group, "Pattern size (mm)", "each cell's size across its shortest span"), 5, 2,
      20)));
  KOLVO_TRY_STATUS(push(pattern_look_setting(p + "PATTERN_LOOK", group)));
  // logo_art_setting appends "_ART" to the key it is given, so this entry does not collide with
  // the LOGO file entry that follows.
  KOLVO_TRY_STATUS(push(logo_art_setting(p + "LOGO", group, "logo")));
  KOLVO_TRY_STATUS(push(
      text_setting(setting_def(p + "LOGO", group, "Logo", "the logo SVG, for a logo of its own"), "", "file")));
  KOLVO_TRY_STATUS(push(number_setting(
      setting_def(p + "LOGO_SIZE", group, "Logo size (%)",
                  "the logo's size, as a share of the face's narrower side; it shrinks to fit round cut-outs"),
      60, 10, 100)));
  KOLVO_TRY_STATUS(push(number_setting(
      setting_def(p + "BORDER", group, "Decoration border (mm)",
                  "how far the pattern stops short of the edge and of every cut-out"),
      1.5, 0.5, 20)));

  const std::string decor = p + "DECOR";
  const std::string pattern = decor + " == 'pattern' or " + decor + " == 'logo_pattern'";
  const std::string logo = decor + " == 'logo' or " + decor + " == 'logo_pattern'";
  // Both halves repeat the LOGO_ART test, so the file entry is on only when a logo is engraved and
  // its art is 'own'.
  const std::string own_logo = decor + " == 'logo' and " + p + "LOGO_ART == 'own' or " + decor +
                               " == 'logo_pattern' and " + p + "LOGO_ART == 'own'";
  const std::string not_none = decor + " != 'none'";
  for (SettingEntry& entry : entries) {
    // With the prefix "LID_", "LID_LOGO_ART" becomes "LOGO_ART" and takes the logo condition,
    // while "LID_LOGO" takes the stricter own-logo one. Whole names are compared, so an entry
    // without a branch below gets only the decoration's own condition, as DECOR does.
    const std::string_view suffix = std::string_view(entry.def.key).substr(p.size());
    std::optional<std::string> condition;
    if (suffix == "LOGO") {
      condition = own_logo;
    } else if (suffix == "PATTERN" || suffix == "PATTERN_SIZE" || suffix == "PATTERN_LOOK") {
      condition = pattern;
    } else if (suffix == "BORDER") {
      condition = not_none;
    } else if (suffix == "LOGO_ART" || suffix == "LOGO_SIZE") {
      condition = logo;
    }
    entry.def.when = both_conditions(decoration.when, condition);
  }
  return entries;
}

Result<std::vector<SettingEntry>> vent_settings(std::span<const definition::VentDef> vents) {
  std::vector<SettingEntry> entries;
  for (const definition::VentDef& vent : vents) {
    const std::string& p = vent.prefix;
    const std::string group = vent.group.value_or("Vents");
    // Marks where this vent's entries begin, so the loop below leaves the conditions of earlier
    // vents alone.
    const std::size_t first = entries.size();
    if (vent.pattern) {
      KOLVO_TRY(SettingEntry entry, fixed_choice(setting_def(p + "VENT_PATTERN", group, "Vent pattern",
                                                             "the vent holes' tiling"),
                                                 tiling_options(), "hex"));
      entries.push_back(std::move(entry));
    }
    KOLVO_TRY(SettingEntry size,
              number_setting(setting_def(p + "VENT_SIZE", group, "Vent size (mm)",
                                         "each vent hole across its flats; with the wood between holes it sets how "
                                         "much of the field is open"),
                             vent.size.default_value, vent.size.min, vent.size.max));
    entries.push_back(std::move(size));
    KOLVO_TRY(SettingEntry web,
              number_setting(setting_def(p + "VENT_WEB", group, "Wood between holes (mm)",
                                         "the narrowest strip of solid wood left between neighbouring vent holes"),
                             vent.web, 1, 20));
    entries.push_back(std::move(web));
    KOLVO_TRY(SettingEntry edge,
              fixed_choice(setting_def(p + "VENT_EDGE", group, "Pattern edge",
                                       "vent holes crossing the vented field's edge, cut off at it so the grille "
                                       "fills the field to its border, or left out"),
                           pattern_edge_options(), "clip"));
    entries.push_back(std::move(edge));
    // Runs before the border entry is added, because that one joins the vent's condition with a
    // further one of its own.
    for (std::size_t i = first; i < entries.size(); ++i) entries[i].def.when = vent.when;
    if (vent.border) {
      KOLVO_TRY(SettingEntry border,
                number_setting(setting_def(p + "VENT_BORDER", group, "Vent border (mm)",
                                           "solid border kept around each vented face"),
                               *vent.border, 2, 60));
      border.def.when = both_conditions(vent.when, vent.border_when);
      entries.push_back(std::move(border));
    }
  }
  return entries;
}

}  // namespace kolvo::document
