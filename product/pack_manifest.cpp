/*
 * Turns a manifest text into a PackManifest in two stages: the text is parsed into a TOML table,
 * then a table of field descriptors fills the record from it. A failure at either stage ends the
 * read and is rendered by that stage's own report function.
 */
#include "product/pack_manifest.h"

#include "definition/read_error.h"
#include "definition/record_reader.h"
#include "definition/toml_document.h"
#include "definition/value_forms.h"

namespace kolvo::product {
namespace {

const definition::RecordSpec<PackManifest>& manifest_spec() {
  // Built on the first call and shared by later ones; C++ makes the initialisation of a
  // function-local static thread-safe.
  static const definition::RecordSpec<PackManifest> descriptor{
      "PackManifest",
      {
          field("title", definition::Need::Defaulted, &PackManifest::title, definition::toml_value_to_text),
          field("requires", definition::Need::Defaulted, &PackManifest::required_packs, definition::toml_value_to_string_list),
          field("renamed", definition::Need::Defaulted, &PackManifest::renamed, definition::toml_value_to_text_map),
          field("draft", definition::Need::Defaulted, &PackManifest::draft, definition::toml_value_to_bool),
      }};
  return descriptor;
}

}  // namespace

Result<PackManifest> read_pack_manifest(std::string_view text) {
  auto root = definition::parse_toml(text);
  // The syntax report takes the source text too, since it has to show the position.
  if (!root) return fail(definition::syntax_error_report(text, root.error()));
  // The root of a parsed text is always a table, so only the table form applies.
  auto manifest = definition::read_record_table(manifest_spec(), *root);
  if (!manifest) return fail(definition::read_error_report(manifest.error()));
  return std::move(manifest).value();
}

}  // namespace kolvo::product
