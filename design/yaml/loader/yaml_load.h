// Loading a YAML design text (plain, or one gzip member) into its documents'
// value trees, in text order. A text from anyone ends in its documents or one
// message naming it, never a crash, hang or blown heap (the caps of
// gzip_framing.h and doc_builder.h).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "design/yaml/loader/doc_builder.h"
#include "design/yaml/loader/gzip_framing.h"

namespace kolvo::design::yaml {

// None for an empty text or comments only. `name` is used only in messages:
//   "invalid gzip framing: {name}" (": inflates to more than 64 MiB");
//   "invalid YAML: {name}: {utf-8 error}" for bytes that are not UTF-8;
//   "invalid YAML: {name}: {parser message} at byte {b} line {l} column {c}",
//     b the byte offset from 0, l and c counted from 1 (an alias to a name its
//     document has not defined is "found undefined alias");
//   "invalid YAML: {name}: nested deeper than 256 levels at byte ...";
//   "invalid YAML: {name}: more than 200000 values (aliases included)";
//   "invalid YAML: {name}: more than 67108864 bytes of text (aliases included)";
//   "invalid YAML: {name}: the key \"{key}\" appears twice in one mapping at
//     byte ..." (the second's place), with `DuplicateKeys::Refuse`.
//
// `allowance` is what is left of a budget shared by a design and its includes:
// the caps shrink to it, a text past it fails with "invalid YAML: {name}: more
// text (values) than the design and its includes may hold", and what the text
// took (values, bytes as inflated or alias-copied) is added to `used`.
//
// With `DuplicateKeys::LaterWins` the later value takes the earlier place.
enum class DuplicateKeys { LaterWins, Refuse };

struct YamlAllowance {
  std::size_t values = kMaxYamlValues;
  std::size_t bytes = kMaxInflatedBytes;
  std::size_t used_values = 0;
  std::size_t used_bytes = 0;
};
// With `places`, each document's value places (doc_builder.h), in document order.
Result<std::vector<document::ValueTree>> load_yaml_documents(std::string_view bytes, std::string_view name,
                                                   YamlAllowance* allowance = nullptr,
                                                   DuplicateKeys duplicates = DuplicateKeys::LaterWins,
                                                   std::vector<YamlPlaces>* places = nullptr);

}  // namespace kolvo::design::yaml
