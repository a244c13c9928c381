// The check of a JSON text against a schema of an OpenAPI 3.0 document, read
// over the strict pull reader (nothing of the text is built), so that what a
// route takes is what its document says and the two cannot drift. It knows
// the keywords the document's request schemas use:
//   $ref (to "#/components/schemas/Name"), allOf (its members' keywords laid
//   together), type, nullable, enum, minimum, maximum, exclusiveMinimum,
//   exclusiveMaximum (the 3.0 flags), format int32, minLength, maxLength,
//   items, minItems, maxItems, properties, required, additionalProperties
//   (true, false or a schema), maxProperties; description, default and
//   example, and annotations whose names begin "x-", say nothing to the check.
// A number is any number token, read as the nearest double (-0 compares as 0;
// one past the double range is refused); an integer is a number with no
// fraction ("3.0" is 3, as JSON Schema counts it); a key
// met twice in one object is malformed; a member no "properties" names is
// refused unless "additionalProperties" takes it (absent: it does).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace kolvo::api_model {

enum class SchemaVerdict : std::uint8_t {
  Fits,       // the text is a value the schema takes
  Malformed,  // the text is no JSON (or deeper than the reader's limit): the reader's own failure
  Refused,    // a JSON value the schema does not take
};

struct SchemaCheck {
  SchemaVerdict verdict = SchemaVerdict::Fits;
  // Refused: one sentence naming the member by its path ("tabs.size",
  // "decals[0].width"; "the body" for the whole) and what it takes, code
  // "invalid_request". Malformed: the reader's failure (a key met twice in
  // one object among them), without a code.
  Error error;
};

// `schema` is a node of `document`, which its references resolve in; both
// outlive the call. Strings are read up to their maxLength (a longer one is
// refused before it is copied whole), else up to kLongTextChars.
// `path` names the whole value in refusals (empty: "the body").
SchemaCheck check_json_against_schema(std::string_view text, const nlohmann::ordered_json& schema,
                                      const nlohmann::ordered_json& document, std::string_view path = {});

// Settings a client gives, against the JSON schema of their form (the
// document a settings form is served as, whose "properties" are its keys):
// every member other than null must be a value its key's property takes, the
// refusal naming the key ("KERF = '0.2' is not a number; KERF takes a number
// in [0, 5]"), code "invalid_request". Keys the form does not name are the
// caller's to judge; annotations ("x-…") say nothing to the check.
Status check_form_values(const nlohmann::ordered_json& values, const nlohmann::ordered_json& form);

// The node a local reference ("#/components/schemas/Name", any "#/…" path)
// names in `document`, or none.
const nlohmann::ordered_json* json_reference(const nlohmann::ordered_json& document, std::string_view ref);

// The keywords of `schema` and of every schema it reaches that the check
// does not know, each once, in the order met; empty when it knows them all.
std::vector<std::string> unknown_schema_keywords(const nlohmann::ordered_json& schema,
                                                 const nlohmann::ordered_json& document);

}  // namespace kolvo::api_model
