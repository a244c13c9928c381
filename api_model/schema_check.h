// Checks a JSON text against a schema of an OpenAPI 3.0 document over the
// strict pull reader (nothing built), so what a route takes is what its
// document says and the two cannot drift. Known keywords, those the request
// schemas use:
//   $ref (to "#/components/schemas/Name"), allOf (members' keywords laid
//   together), type, nullable, enum, minimum, maximum, exclusiveMinimum,
//   exclusiveMaximum (the 3.0 flags), format int32, minLength, maxLength,
//   items, minItems, maxItems, properties, required, additionalProperties
//   (true, false or a schema), maxProperties; description, default, example
//   and "x-" annotations say nothing to the check.
// A number is any number token as the nearest double (-0 compares as 0; past
// the double range refused); an integer has no fraction ("3.0" is 3, as JSON
// Schema counts); a key twice in one object is malformed; a member no
// "properties" names is refused unless "additionalProperties" takes it
// (absent: it does).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace kolvo::api_model {

enum class SchemaVerdict : std::uint8_t {
  Fits,
  Malformed,  // no JSON (or deeper than the reader's limit): the reader's own failure
  Refused,    // a JSON value the schema does not take
};

struct SchemaCheck {
  SchemaVerdict verdict = SchemaVerdict::Fits;
  // Refused: one sentence naming the member by path ("tabs.size",
  // "decals[0].width"; "the body" for the whole) and what it takes, code
  // "invalid_request". Malformed: the reader's failure (a key twice in one
  // object among them), no code.
  Error error;
};

// `schema` is a node of `document`, which its references resolve in; both
// outlive the call. Strings are read up to their maxLength (longer refused
// before being copied whole), else kLongTextChars. `path` names the whole
// value in refusals (empty: "the body").
SchemaCheck check_json_against_schema(std::string_view text, const nlohmann::ordered_json& schema,
                                      const nlohmann::ordered_json& document, std::string_view path = {});

// Against the JSON schema of a settings form (whose "properties" are its
// keys): every non-null member must be a value its key's property takes, the
// refusal naming the key, code "invalid_request":
// "KERF = '0.2' is not a number; KERF takes a number in [0, 5]". Keys the form
// does not name are the caller's to judge; "x-…" annotations say nothing.
Status check_form_values(const nlohmann::ordered_json& values, const nlohmann::ordered_json& form);

// A one-line text (a schema node marked "x-one-line": true, as every name,
// order and label a design keeps on one line is) refused for its first line
// break or control character (C0, DEL, C1, U+2028, U+2029), wherever it
// stands (not every road that keeps such a text trims it): "order holds a
// line break U+000A: order is one line of plain text"; none when it has none.
std::optional<std::string> one_line_refusal(std::string_view name, std::string_view text);

// The refusal of a member a body must give and does not (absent or null):
// "patch is missing: the request body must give it", "tabs.size is missing:
// tabs must give it". One sentence for the check and every handler.
std::string missing_member_sentence(std::string_view path);
// The same for a text given blank: "dir is blank: the request body must give it".
std::string blank_member_sentence(std::string_view path);

// The schema as the check reads it: its reference followed, its allOf
// members laid in (properties and required lists joined, any other keyword
// from the first that gives it). For the tests that derive requests from a
// document.
nlohmann::ordered_json resolved_schema(const nlohmann::ordered_json& schema, const nlohmann::ordered_json& document);

// For a local reference ("#/components/schemas/Name", any "#/…" path); none
// when it names nothing.
const nlohmann::ordered_json* json_reference(const nlohmann::ordered_json& document, std::string_view ref);

// Of `schema` and every schema it reaches, each once, in the order met; empty
// when the check knows them all.
std::vector<std::string> unknown_schema_keywords(const nlohmann::ordered_json& schema,
                                                 const nlohmann::ordered_json& document);

}  // namespace kolvo::api_model
