/*
 * Produces a product's final preset list, either directly from its inline list or from a named
 * pack text that is looked up, parsed and read through descriptors. Failures on the file route
 * start with the file name.
 */
#include "definition/presets_text.h"

#include "definition/record_reader.h"
#include "definition/toml_document.h"
#include "definition/value_forms.h"

namespace kolvo::definition {

namespace {

// A preset of a presets text: unlike the list form of a product text, `when`
// may be left off the array form and elements past the fourth are ignored.
const RecordSpec<Preset>& presets_text_preset_spec() {
  static const RecordSpec<Preset> descriptor{"Preset",
                                       {
                                           field("id", Need::Required, &Preset::id, toml_value_to_text),
                                           field("label", Need::Required, &Preset::label, toml_value_to_text),
                                           field("when", Need::Defaulted, &Preset::when, toml_value_to_text),
                                           field("set", Need::Required, &Preset::set, toml_value_to_scalar_map),
                                       },
                                       /*skip_unknown_keys=*/false,
                                       /*ignore_extra_elements=*/true};
  return descriptor;
}

// Stands for the root table of a presets text, whose one key is `preset`; it is unwrapped before
// returning.
struct PresetsText {
  std::vector<Preset> preset;
};

const RecordSpec<PresetsText>& presets_text_spec() {
  static const RecordSpec<PresetsText> descriptor{
      "PresetsText",
      {field("preset", Need::Required, &PresetsText::preset, list_form(record_form(presets_text_preset_spec())))}};
  return descriptor;
}

}  // namespace

Result<std::vector<Preset>> resolve_presets(const Presets& presets, const std::vector<const PackText*>& texts) {
  // The inline form returns before `texts` is looked at, so an empty vector is fine for it.
  if (const auto* list = std::get_if<Presets::List>(&presets.form)) return list->presets;
  // std::get throws if the form holds another alternative, so a further form would need its own
  // branch above.
  const std::string& file = std::get<Presets::File>(presets.form).file;
  const PackText* named = nullptr;
  for (const PackText* text : texts) {
    // The name must match exactly, and the first match wins if two texts share it.
    if (text->file_name == file) {
      named = text;
      break;
    }
  }
  // A name that matched nothing may be any length, so the message quotes an excerpt.
  if (named == nullptr) return fail(message_excerpt(file) + ": not in the pack");

  auto parsed = parse_toml(named->text, TomlParseOptions{.datetimes_as_text = false});
  if (!parsed) return fail(file + ": " + syntax_error_report(named->text, parsed.error()));
  auto read = read_record_table(presets_text_spec(), parsed.value());
  if (!read) {
    const ReadError& error = read.error();
    // The region refers to the text that was parsed, so the report must be given that same text.
    return fail(file + ": " + positioned_report(named->text, error.region, error.message));
  }
  return std::move(read).value().preset;
}

}  // namespace kolvo::definition
