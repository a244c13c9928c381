/*
 * Pins down how JSON input is judged against an OpenAPI-style schema, down to the exact refusal
 * texts. Request bodies go in as raw text with the schema and the document that its references
 * point into, and come back as fitting, refused or malformed. Form values go in already parsed and
 * are checked key by key under looser rules. A last check lists schema keywords outside the known
 * set. The body tests share one schema document, so a change to it affects the expected messages
 * of several tests.
 */
#include "api_model/schema_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kolvo::api_model {
namespace schema_check_test {

using nlohmann::ordered_json;

// A small document in the shape of the server's: a request schema with a
// reference, an allOf member, bounds of both kinds, choices, lengths, a list
// and an open map.
const ordered_json& document() {
  // Parsed once and kept for the whole run, so the references handed out here and by request()
  // stay valid. The ordered JSON type keeps members as written, the same order in which the
  // unknown-field message lists them.
  static const ordered_json doc = ordered_json::parse(R"({
    "components": {"schemas": {
      "Tabs": {"type": "object", "additionalProperties": false,
               "required": ["enabled"],
               "properties": {"enabled": {"type": "boolean"},
                              "size": {"type": "number", "minimum": 0, "exclusiveMinimum": true, "maximum": 100}}},
      "Request": {"type": "object", "additionalProperties": false,
        "properties": {
          "name": {"type": "string", "maxLength": 4, "nullable": true},
          "count": {"type": "integer", "format": "int32", "minimum": 1},
          "depth": {"type": "number", "minimum": 0, "maximum": 10},
          "mode": {"type": "string", "enum": ["auto", "fixed"]},
          "tabs": {"allOf": [{"$ref": "#/components/schemas/Tabs"}], "nullable": true},
          "layout": {"type": "array", "maxItems": 3, "items": {"type": "integer", "minimum": 1, "maximum": 20}},
          "params": {"type": "object", "additionalProperties": true},
          "roles": {"type": "object", "additionalProperties": {"type": "string", "maxLength": 2}}}}}}})");
  return doc;
}

// Indexing a const JSON object with an absent key is undefined in this library, so these names
// must match the document above exactly.
const ordered_json& request() { return document()["components"]["schemas"]["Request"]; }

TEST(SchemaCheck, TakesWhatTheSchemaSaysAndRefusesTheRestNamingTheMember) {
  struct Case {
    const char* body;
    const char* refusal;  // empty: fits
  };
  // A whole number is judged by value, not spelling, so 3.0 and 1e3 pass as counts while 1.5 does
  // not. The schema gives count only a minimum; its upper bound 2147483647 comes from the int32
  // format. The depth rows step just past each bound: -5e-324 is the double next below zero and
  // 10.000000000000002 the one next above 10. Lengths count characters, not bytes: five "é" take
  // ten bytes in UTF-8 but are reported as 5.
  const Case cases[] = {
      {R"({})", ""},
      {R"({"name": "abcd", "count": 3, "depth": 10, "mode": "auto", "tabs": {"enabled": true, "size": 100}})", ""},
      {R"({"name": null, "tabs": null, "count": 3.0, "depth": -0.0})", ""},
      {R"({"layout": [1, 20], "params": {"anything": [true, {"deep": null}]}, "roles": {"a": "xy"}})", ""},
      {R"({"depth": 5e-324, "count": 1e3})", ""},
      // Kinds.
      {R"({"name": true})", "name = true is not a text; name takes a text of at most 4 characters or null"},
      {R"({"name": {}})", "name = an object is not a text; name takes a text of at most 4 characters or null"},
      {R"({"depth": "0.2"})", "depth = '0.2' is not a number; depth takes a number in [0, 10]"},
      {R"({"count": "2"})", "count = '2' is not a whole number; count takes a whole number in [1, 2147483647]"},
      {R"({"count": 1.5})", "count = 1.5 is not a whole number; count takes a whole number in [1, 2147483647]"},
      {R"({"tabs": []})", "tabs = a list is not an object; tabs takes an object or null"},
      {R"({"tabs": {"enabled": "yes"}})", "tabs.enabled = 'yes' is not true or false; tabs.enabled takes true or false"},
      {R"({"mode": 1})", "mode = 1 is not one of [auto, fixed]"},
      {R"({"layout": ["2", "2"]})", "layout[0] = '2' is not a whole number; layout[0] takes a whole number in [1, 20]"},
      {R"({"layout": [null]})", "layout[0] = null is not a whole number; layout[0] takes a whole number in [1, 20]"},
      {R"({"roles": {"a": 5}})", "roles.a = 5 is not a text; roles.a takes a text of at most 2 characters"},
      {R"([])", "the body must be an object, not a list"},
      {R"(null)", "the body must be an object, not null"},
      // Ranges: each bound and one step past it, exclusive bounds, -0, huge numbers.
      {R"({"depth": -5e-324})", "depth = -5e-324 is outside [0, 10]"},
      {R"({"depth": 10.000000000000002})", "depth = 10.000000000000002 is outside [0, 10]"},
      {R"({"depth": 1e308})", "depth = 1e308 is outside [0, 10]"},
      {R"({"depth": 1e400})", "depth is a number past the range of a 64-bit float; depth takes a number in [0, 10]"},
      {R"({"count": 0})", "count = 0 is outside [1, 2147483647]"},
      {R"({"count": 2147483648})", "count = 2147483648 is outside [1, 2147483647]"},
      {R"({"tabs": {"enabled": true, "size": 0}})", "tabs.size = 0 is outside (0, 100]"},
      {R"({"tabs": {"enabled": true, "size": -0.0}})", "tabs.size = -0 is outside (0, 100]"},
      {R"({"layout": [0]})", "layout[0] = 0 is outside [1, 20]"},
      // Choices, lengths, counts.
      {R"({"mode": "Auto"})", "mode = 'Auto' is not one of [auto, fixed]"},
      {R"({"name": "abcde"})", "name holds 5 characters, more than the 4 it may hold"},
      {R"({"name": "ééééé"})", "name holds 5 characters, more than the 4 it may hold"},
      {R"({"layout": [1, 2, 3, 4]})", "layout holds more than 3 elements, the most it may hold"},
      // Members.
      {R"({"color": 1})",
       "unknown field `color`; the body takes only name, count, depth, mode, tabs, layout, params and roles"},
      {R"({"tabs": {"enabled": true, "width": 4}})", "unknown field `tabs.width`; tabs takes only enabled and size"},
      {R"({"tabs": {"size": 4}})", "tabs.enabled is missing: tabs must give it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The body is passed as text because a number such as 1e400 has no finite double to hold it,
    // yet must still be refused by name.
    const SchemaCheck checked = check_json_against_schema(c.body, request(), document());
    if (std::string(c.refusal).empty()) {
      EXPECT_EQ(checked.verdict, SchemaVerdict::Fits) << checked.error.message;
    } else {
      EXPECT_EQ(checked.verdict, SchemaVerdict::Refused);
      EXPECT_EQ(checked.error.message, c.refusal);
      // One code serves each kind of refusal; only the message tells them apart.
      EXPECT_EQ(checked.error.code, "invalid_request");
    }
  }
}

// What is no JSON, or a key met twice, is the reader's to say, in its words.
TEST(SchemaCheck, MalformedTextIsLeftToTheReader) {
  // In order: a text cut short, a second value after a complete one, a repeated key, a byte that
  // UTF-8 never contains, and a repeated key inside the open map followed by stray text. Even
  // where the schema takes any member, the text itself must be sound.
  for (const char* body : {"{", R"({"name": "a"} {})", R"({"name": "a", "name": "b"})", "{\"name\": \"\xff\"}",
                           R"({"params": {"a": 1, "a": 2}} x)"}) {
    SCOPED_TRACE(body);
    const SchemaCheck checked = check_json_against_schema(body, request(), document());
    EXPECT_EQ(checked.verdict, SchemaVerdict::Malformed);
    // The empty code marks that no schema rule was broken, which keeps this outcome apart from a
    // refusal.
    EXPECT_TRUE(checked.error.code.empty());
    // Each body is a single line, so the line number is fixed, while the column is left open
    // because it differs from row to row.
    EXPECT_NE(checked.error.message.find(" at line 1 column "), std::string::npos) << checked.error.message;
  }
}

TEST(SchemaCheck, FormValuesAreCheckedByKeyAndNullsTakeTheirDefault) {
  const ordered_json form = ordered_json::parse(R"({"type": "object", "properties": {
      "KERF": {"type": "number", "minimum": 0, "maximum": 5, "x-label": "Kerf"},
      "MATERIAL": {"type": "string", "maxLength": 4096},
      "PIN_HOLES": {"type": "array", "items": {"type": "integer", "minimum": 0, "maximum": 100}}}})");
  // A null passes for MATERIAL although the schema does not call it nullable, and OTHER passes
  // although the form has no such key.
  EXPECT_TRUE(check_form_values(ordered_json::parse(R"({"KERF": 0.2, "MATERIAL": null, "OTHER": "x"})"), form));
  // Gives an empty text when the values pass, so a value accepted by mistake shows up as a
  // mismatch with the expected message.
  const auto refusal = [&](const char* values) {
    const Status checked = check_form_values(ordered_json::parse(values), form);
    return checked ? std::string() : checked.error().message;
  };
  EXPECT_EQ(refusal(R"({"KERF": "0.2"})"), "KERF = '0.2' is not a number; KERF takes a number in [0, 5]");
  EXPECT_EQ(refusal(R"({"MATERIAL": true})"),
            "MATERIAL = true is not a text; MATERIAL takes a text of at most 4096 characters");
  EXPECT_EQ(refusal(R"({"PIN_HOLES": ["100"]})"),
            "PIN_HOLES[0] = '100' is not a whole number; PIN_HOLES[0] takes a whole number in [0, 100]");
  // Null stands for the default only as a form value itself; inside a list it is an element of the
  // wrong kind.
  EXPECT_EQ(refusal(R"({"PIN_HOLES": [null]})"),
            "PIN_HOLES[0] = null is not a whole number; PIN_HOLES[0] takes a whole number in [0, 100]");
}

// Every keyword outside the known set is listed, once, through references.
TEST(SchemaCheck, UnknownKeywordsAreListed) {
  EXPECT_EQ(unknown_schema_keywords(request(), document()), std::vector<std::string>{});
  // B is reached only through the reference in b, and the target of c does not exist.
  const ordered_json odd = ordered_json::parse(R"({"components": {"schemas": {
      "A": {"type": "object", "properties": {"a": {"oneOf": [{"type": "string"}]},
                                              "b": {"$ref": "#/components/schemas/B"},
                                              "c": {"$ref": "#/components/schemas/None"}}},
      "B": {"type": "string", "pattern": "^x$", "x-label": "B"}}}})");
  // Findings come in the order the properties are walked: oneOf from a, pattern from B by way of
  // b, then the dangling reference of c with its target. The x-label in B is a known keyword and
  // stays out.
  EXPECT_EQ(unknown_schema_keywords(odd["components"]["schemas"]["A"], odd),
            (std::vector<std::string>{"oneOf", "pattern", "$ref #/components/schemas/None"}));
}

}  // namespace schema_check_test
}  // namespace kolvo::api_model
