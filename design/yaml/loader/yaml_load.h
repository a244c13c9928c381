// Loading a YAML design text: the bytes of a file (plain, or one gzip member)
// become the value trees of its documents, in text order. A text may come from
// anyone: it ends in its documents or in one message that names it, never in
// a crash, a hang or a blown heap (see the caps of gzip_framing.h and
// doc_builder.h).
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/document/design_document.h"

namespace kolvo::design::yaml {

// The documents of the text (none for an empty text or one of comments only).
// `name` is the file's display text, used only in messages:
//   "invalid gzip framing: {name}" (": inflates to more than 64 MiB");
//   "invalid YAML: {name}: {utf-8 error}" for bytes that are not UTF-8;
//   "invalid YAML: {name}: {parser message} at byte {b} line {l} column {c}",
//     b the byte offset from 0, l and c counted from 1 (an alias to a name its
//     document has not defined is "found undefined alias");
//   "invalid YAML: {name}: nested deeper than 256 levels at byte ...";
//   "invalid YAML: {name}: more than 1000000 values (aliases included)";
//   "invalid YAML: {name}: more than 67108864 bytes of text (aliases included)".
Result<std::vector<ValueTree>> load_yaml_documents(std::string_view bytes, std::string_view name);

}  // namespace kolvo::design::yaml
