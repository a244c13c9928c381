#include "product/pack_manifest.h"

#include "definition/read_error.h"
#include "definition/record_reader.h"
#include "definition/toml_document.h"
#include "definition/value_forms.h"

namespace kolvo::product {
namespace {

const RecordSpec<PackManifest>& manifest_spec() {
  static const RecordSpec<PackManifest> descriptor{
      "PackManifest",
      {
          field("title", Need::Defaulted, &PackManifest::title, toml_value_to_text),
          field("requires", Need::Defaulted, &PackManifest::required_packs, toml_value_to_string_list),
          field("renamed", Need::Defaulted, &PackManifest::renamed, toml_value_to_text_map),
          field("draft", Need::Defaulted, &PackManifest::draft, toml_value_to_bool),
      }};
  return descriptor;
}

}  // namespace

Result<PackManifest> read_pack_manifest(std::string_view text) {
  auto root = parse_toml(text);
  if (!root) return fail(syntax_error_report(text, root.error()));
  // The root of a parsed text is always a table, so only the table form applies.
  auto manifest = read_record_table(manifest_spec(), *root);
  if (!manifest) return fail(read_error_report(manifest.error()));
  return std::move(manifest).value();
}

}  // namespace kolvo::product
