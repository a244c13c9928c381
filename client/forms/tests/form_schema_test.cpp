// The schema reader as a table of schema texts and the fields they give, the
// grouping into tabs, and the preset rule of the choice fields.
#include "client/forms/form_schema.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/float_text.h"

namespace kolvo::client {
namespace form_schema_test {

// Infinity gets fixed text here instead of going through format_display, so an open bound prints
// as "-inf..inf" in the expected lines. Finite values go through format_display, which the table
// expects to give "6" for 6 and "12.5" for 12.5.
std::string number_text(double value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return format_display(value);
}

// One line per field: key|group|label|description|when|kind…
std::string dump(const std::vector<FormFieldSpec>& fields) {
  std::string out;
  for (const FormFieldSpec& field : fields) {
    // An absent `when` prints "-" while an empty one prints "when=", so the table can tell a
    // missing "x-when" from one set to "".
    out += field.key + "|" + field.group + "|" + field.label + "|" + field.description + "|" +
           (field.when ? "when=" + *field.when : "-") + "|";
    if (const auto* choice = std::get_if<ChoiceKind>(&field.kind)) {
      out += "choice[";
      // A semicolon closes each option, the last included, so an empty "enum" prints "choice[]"
      // and the order of the options shows in the text.
      for (const ChoiceOption& option : choice->options) out += option.value + "=" + option.label + ";";
      out += "] default=" + choice->default_value;
    } else if (const auto* text = std::get_if<TextKind>(&field.kind)) {
      out += "text default=" + text->default_value + " widget=" + text->widget;
    } else if (const auto* list = std::get_if<IntListKind>(&field.kind)) {
      out += "ints[";
      for (std::int64_t value : list->values) out += std::to_string(value) + ";";
      out += "] " + std::to_string(list->min) + ".." + std::to_string(list->max);
    } else {
      // The last branch takes whatever the three tests above left. std::get throws
      // std::bad_variant_access if FieldKind gains an alternative that has no branch of its own
      // here.
      const auto& number = std::get<NumberKind>(field.kind);
      out += std::string(number.integer ? "integer" : "number") + " default=" + number_text(number.default_value) +
             " " + number_text(number.min) + ".." + number_text(number.max) +
             (number.zero_text ? " zero=" + *number.zero_text : "");
    }
    out += "\n";
  }
  return out;
}

// Order and presence only, for tests that don't look at the rest of a field. Each key is followed
// by a space, so an expected text ends in one too: "b a ".
std::string keys(const std::vector<FormFieldSpec>& fields) {
  std::string out;
  for (const FormFieldSpec& field : fields) out += field.key + " ";
  return out;
}

TEST(FormFromSchema, SchemaTextsAndTheirFields) {
  struct Case {
    const char* name;
    std::string schema;
    std::string fields;
  };
  // Two rows worth tracing. In the mixed enum, labels are looked up by the option's text: 1 finds
  // "One", while the label 7 for "a" is no string, so the value stands in for it. In the integer
  // list, 2.5 is not whole, "3" is a string and 9223372036854775808 is one past the largest signed
  // 64-bit integer, which leaves 1 and -4.
  const Case cases[] = {
      {"empty object", "{}", ""},
      {"empty array", "[]", ""},
      {"a number", " 12 \r\n\t", ""},
      {"properties not an object", R"({"properties": [1, 2]})", ""},
      {"properties empty", R"({"properties": {}})", ""},
      {"defaults of a bare property", R"({"properties": {"W": {}}})", "W|Parameters|W||-|number default=0 -inf..inf\n"},
      {"property not an object", R"({"properties": {"W": 5}})", "W|Parameters|W||-|number default=0 -inf..inf\n"},
      {"integer number with bounds and texts",
       R"({"properties": {"T": {"type": "integer", "default": 6, "minimum": 3, "maximum": 12.5,
           "x-group": "Board", "x-label": "Thickness", "description": "mm", "x-zero": "auto", "x-when": "A == 1"}}})",
       "T|Board|Thickness|mm|when=A == 1|integer default=6 3..12.5 zero=auto\n"},
      {"string default not a string",
       R"({"properties": {"S": {"type": "string", "default": 4, "x-widget": "font"}}})",
       "S|Parameters|S||-|text default= widget=font\n"},
      {"number default a string", R"({"properties": {"N": {"type": "number", "default": "4"}}})",
       "N|Parameters|N||-|number default=0 -inf..inf\n"},
      {"empty widget, label and group stay empty",
       R"({"properties": {"S": {"type": "string", "x-widget": "", "x-label": "", "x-group": "", "x-when": ""}}})",
       "S||||when=|text default= widget=\n"},
      {"enum of mixed values with labels",
       R"({"properties": {"C": {"type": "integer", "enum": [1, "a", null, true, {"k": 2}], "default": 1,
           "x-enumLabels": {"1": "One", "a": 7}}}})",
       "C|Parameters|C||-|choice[1=One;a=a;null=null;true=true;{\"k\":2}={\"k\":2};] default=1\n"},
      {"enum default absent and a string", R"({"properties": {"C": {"enum": ["x", "y"]}, "D": {"enum": [], "default": "q"}}})",
       "C|Parameters|C||-|choice[x=x;y=y;] default=\nD|Parameters|D||-|choice[] default=q\n"},
      {"enum labels not an object", R"({"properties": {"C": {"enum": ["x"], "x-enumLabels": ["X"]}}})",
       "C|Parameters|C||-|choice[x=x;] default=\n"},
      {"integer list keeps whole numbers in range",
       R"({"properties": {"L": {"type": "array", "items": {"type": "integer"},
           "default": [1, 2.5, "3", -4, 9223372036854775808]}}})",
       "L|Parameters|L||-|ints[1;-4;] -2147483648..2147483647\n"},
      {"integer list bounds from items, not from the property",
       R"({"properties": {"L": {"type": "array", "minimum": 0, "items": {"type": "integer", "minimum": -3, "maximum": 30}}}})",
       "L|Parameters|L||-|ints[] -3..30\n"},
      {"array of strings is a number",
       R"({"properties": {"L": {"type": "array", "items": {"type": "string"}, "default": ["a"]}}})",
       "L|Parameters|L||-|number default=0 -inf..inf\n"},
      {"boolean and odd type names are numbers",
       R"({"properties": {"B": {"type": "boolean", "default": true}, "U": {"type": "String"}, "I": {"type": ["integer"]}}})",
       "B|Parameters|B||-|number default=0 -inf..inf\nU|Parameters|U||-|number default=0 -inf..inf\n"
       "I|Parameters|I||-|number default=0 -inf..inf\n"},
  };
  for (const Case& c : cases) {
    Result<std::vector<FormFieldSpec>> fields = form_from_schema(c.schema);
    // An ASSERT, because the next line dereferences the result. It ends the whole test at the
    // first schema that fails to read, whereas a wrong dump below only marks its own row and the
    // loop goes on.
    ASSERT_TRUE(fields) << c.name << ": " << fields.error().message;
    EXPECT_EQ(dump(*fields), c.fields) << c.name;
  }
}

// A field without a usable "x-order" sorts by the number of visible fields before it, and ties
// keep document order. In the row with the hidden "h", "a" gets 0, "c" gets 1 and "d" asks for 1,
// so the result is "a c d "; if "h" counted, "c" would get 2 and fall behind "d".
TEST(FormFromSchema, OrderHiddenAndSortKeys) {
  struct Case {
    const char* name;
    std::string properties;
    std::string keys;
  };
  const Case cases[] = {
      {"negative order first", R"("a": {}, "b": {"x-order": -5})", "b a "},
      {"equal keys keep document order", R"("b": {"x-order": 1}, "a": {})", "b a "},
      {"document order, not name order", R"("z": {}, "m": {}, "a": {})", "z m a "},
      {"hidden does not advance the count", R"("h": {"x-hidden": true}, "a": {}, "c": {}, "d": {"x-order": 1})",
       "a c d "},
      {"hidden only when exactly true",
       R"("s": {"x-hidden": "true"}, "f": {"x-hidden": false}, "n": {"x-hidden": 1}, "t": {"x-hidden": true})", "s f n "},
      {"fractional order ignored", R"("a": {"x-order": 2.0}, "b": {"x-order": 0})", "a b "},
      {"order beyond 64 bits ignored", R"("a": {"x-order": 9223372036854775808}, "b": {"x-order": 0})", "a b "},
      {"order as text ignored", R"("a": {"x-order": "-9"}, "b": {})", "a b "},
      {"largest signed order last", R"("a": {"x-order": 9223372036854775807}, "b": {})", "b a "},
  };
  for (const Case& c : cases) {
    // A row holds only the members of "properties"; the opening text and the two closing braces
    // added here make it a whole schema.
    Result<std::vector<FormFieldSpec>> fields = form_from_schema(R"({"properties": {)" + c.properties + "}}");
    ASSERT_TRUE(fields) << c.name << ": " << fields.error().message;
    EXPECT_EQ(keys(*fields), c.keys) << c.name;
  }
}

TEST(FormFromSchema, SyntaxFaultsNameLineAndColumn) {
  struct Case {
    std::string schema;
    std::string position;
  };
  const Case cases[] = {
      {"{} x", "line 1, column 4"},
      {"{\n  \"properties\": {\n    \"a\": {,}\n  }\n}", "line 3, column 11"},
      {"", "line 1, column 1"},
      {"{\"a\": 1} {}", "line 1, column 10"},
      {"{\"a\": \"\xff\"}", "line 1, column"},
  };
  for (const Case& c : cases) {
    Result<std::vector<FormFieldSpec>> fields = form_from_schema(c.schema);
    ASSERT_FALSE(fields) << c.schema;
    EXPECT_NE(fields.error().message.find(c.position), std::string::npos) << fields.error().message;
    // nlohmann's own exception texts begin with "[json.exception", so this holds the reader to a
    // message with that prefix taken off.
    EXPECT_FALSE(fields.error().message.starts_with("[json.exception")) << fields.error().message;
  }
}

TEST(FormGroups, TabsInTheOrderOfTheirFirstField) {
  // "three" returns to the tab "B" after "two" has opened "A", which shows that a group is found
  // again by title and not only when its fields are neighbours. "b" differs from "B" by case alone
  // and must get a tab of its own.
  Result<std::vector<FormFieldSpec>> fields = form_from_schema(
      R"({"properties": {"one": {"x-group": "B"}, "two": {"x-group": "A"}, "three": {"x-group": "B"},
          "four": {"x-group": "b"}}})");
  ASSERT_TRUE(fields);
  const std::vector<FormGroup> groups = group_form_fields(*fields, 1);
  // The size has to be asserted before the indexing below, which would otherwise read past the end
  // of a shorter list.
  ASSERT_EQ(groups.size(), 3U);
  EXPECT_EQ(groups[0].title, "B");
  EXPECT_EQ(keys(groups[0].fields), "one three ");
  EXPECT_EQ(groups[1].title, "A");
  EXPECT_EQ(keys(groups[1].fields), "two ");
  EXPECT_EQ(groups[2].title, "b");
  for (const FormGroup& group : groups) EXPECT_EQ(group.source, 1);
  EXPECT_TRUE(group_form_fields({}, 0).empty());
}

SizePresetView preset(std::string id, nlohmann::ordered_json params) {
  SizePresetView view;
  view.id = std::move(id);
  // Copied from view.id because the parameter `id` was moved from on the line above and no longer
  // has a known value.
  view.label = view.id;
  view.params = std::move(params);
  return view;
}

TEST(PresetDrivenField, ChoiceFieldsTheSizePresetsDecide) {
  Result<std::vector<FormFieldSpec>> fields = form_from_schema(
      R"({"properties": {"SIZE": {"enum": ["small", "large", "huge"]}, "W": {"type": "number"},
          "LID": {"enum": ["none", "flat"]}}})");
  ASSERT_TRUE(fields);
  // Indexes follow document order, since none of the three properties sets "x-order". The
  // references, and the pointers the rows take from them, point into `fields`, which must stay
  // alive and unchanged until the loop ends.
  const FormFieldSpec& size = (*fields)[0];
  const FormFieldSpec& width = (*fields)[1];
  const FormFieldSpec& lid = (*fields)[2];
  using J = nlohmann::ordered_json;
  struct Case {
    const char* name;
    std::vector<SizePresetView> presets;
    const FormFieldSpec* field;
    bool driven;
  };
  // Either route can make a field driven, so the rows keep them apart. The ids "a" and "b" are no
  // options of LID, so those rows rest on the values alone: 10 and 10.0 both become "10.0" and
  // clash, 10.5 does not. The SIZE rows with presets set no parameter, so they rest on the ids
  // alone. A single preset that sets the key has nothing to clash with and counts as driven.
  // J::object() is spelled out because J{} would be null.
  const Case cases[] = {
      {"no presets", {}, &size, false},
      {"every preset sets it to another value",
       {preset("a", J{{"LID", "none"}}), preset("b", J{{"LID", "flat"}})}, &lid, true},
      {"a number and its text are one value", {preset("a", J{{"LID", 1}}), preset("b", J{{"LID", "1"}})}, &lid,
       false},
      {"10 and 10.0 are one value", {preset("a", J{{"LID", 10}}), preset("b", J{{"LID", 10.0}})}, &lid, false},
      {"10 and 10.5 differ", {preset("a", J{{"LID", 10}}), preset("b", J{{"LID", 10.5}})}, &lid, true},
      {"a repeated value", {preset("a", J{{"LID", "none"}}), preset("b", J{{"LID", "none"}})}, &lid, false},
      {"one preset leaves it", {preset("a", J{{"LID", "none"}}), preset("b", J::object())}, &lid, false},
      {"preset ids among the options", {preset("small", J::object()), preset("huge", J::object())}, &size, true},
      {"one id not an option", {preset("small", J::object()), preset("tiny", J::object())}, &size, false},
      {"a number field never", {preset("a", J{{"W", 1}}), preset("b", J{{"W", 2}})}, &width, false},
      {"one preset setting it", {preset("a", J{{"LID", "flat"}})}, &lid, true},
  };
  for (const Case& c : cases) EXPECT_EQ(preset_driven_field(c.presets, *c.field), c.driven) << c.name;
}

}  // namespace form_schema_test
}  // namespace kolvo::client
