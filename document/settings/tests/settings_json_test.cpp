// The forms' JSON Schema documents: the fixed layout byte for byte, and every
// document read back by an independent JSON parser.
#include "document/settings/settings_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "document/settings/machining_settings.h"
#include "document/settings/stock_settings.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::document {
namespace settings_json_test {

using Json = nlohmann::ordered_json;

// Returns a copy of the entry at index 1, because the schema it is read from is a temporary that
// ends with this statement. The tests below expect that entry to be PIN_ROW_Y, so adding an entry
// ahead of it in the pin row's builder shifts the index and breaks them. The dereference needs
// schema() to have succeeded.
SettingEntry pin_row_y() { return (*PinRow::schema()).entries[1]; }

// Takes the vector by value, so a braced list of entries can be written in the call and then moved
// into the schema. The second initialiser stays empty; a test that wants hidden keys assigns them
// afterwards.
SettingsSchema of(std::vector<SettingEntry> entries) { return SettingsSchema{std::move(entries), {}}; }

TEST(SettingsJson, OneEntryDocument) {
  // The entry sits at index 1 in the pin row's own schema but is expected with x-order 0: the
  // number is its position in the schema being written. A sole entry also has no comma after its
  // closing brace, and the whole numbers carry no decimal point.
  EXPECT_EQ(to_json_schema(of({pin_row_y()})),
            "{\n"
            "  \"type\": \"object\",\n"
            "  \"properties\": {\n"
            "    \"PIN_ROW_Y\": {\"type\": \"number\", \"default\": 20, \"minimum\": 0, \"maximum\": 5000, "
            "\"description\": \"the pin row's line on the machine\", \"x-group\": \"Alignment pins\", "
            "\"x-label\": \"Row Y (mm)\", \"x-order\": 0}\n"
            "  }\n"
            "}\n");
}

TEST(SettingsJson, EmptySchemaIsHeadAndTail) {
  std::string document = to_json_schema(SettingsSchema{});
  EXPECT_EQ(document, "{\n  \"type\": \"object\",\n  \"properties\": {\n  }\n}\n");
  EXPECT_EQ(document.find("  }"), 40u);
}

// Hiding marks an entry and does not drop it. The first body gains x-hidden after x-order 0, while
// the second keeps x-order 1, has no x-hidden member and closes the document without a comma.
TEST(SettingsJson, HiddenEntriesKeepTheirOrderNumber) {
  SettingsSchema schema = of({pin_row_y(), (*PinRow::schema()).entries[2]});
  schema.hidden = {"PIN_ROW_Y"};
  std::string document = to_json_schema(schema);
  EXPECT_NE(document.find("\"x-order\": 0, \"x-hidden\": true},\n"), std::string::npos) << document;
  EXPECT_NE(document.find("\"x-order\": 1}\n  }\n}\n"), std::string::npos) << document;
}

TEST(SettingsJson, MemberForms) {
  // The help text holds quotes and a backslash, which have to come out escaped. The default checks
  // that 0.1 is written in its short form and not as a long binary expansion.
  SettingEntry fraction = *number_setting(setting_def("F", "G", "L", "say \"x\" \\ y"), 0.1, -0.5, 3);
  // 1e300 is a whole number, so count_setting accepts it as a maximum, but the document is
  // expected to stop at 9223372036854775807, the largest signed 64-bit integer.
  SettingEntry count = *count_setting(*number_setting(setting_def("C", "G", "L", "H"), 3, 0, 1e300));
  // The builders leave these optional members unset, so they are filled in by hand. The expected
  // body places x-when after x-order and x-zero last.
  std::get<NumberSetting>(count.data).zero = "none";
  count.def.when = "MODE == 'a'";
  SettingEntry choice = *choice_setting_def(setting_def("CH", "G", "L", "H"), {"a", "b"}, {"A", "B"}, "a");
  // The builder refuses options and labels of different sizes, so the label list is shortened only
  // after the entry is built. Labels pair with options by position: "a" gets "A", and "b" stays in
  // the enum without a label.
  std::get<ChoiceSetting>(choice.data).labels = {"A"};
  // The widget affects the length limit: "file" is expected with maxLength 262144, while the
  // "text" entry in ControlCharactersAreEscaped has 4096. An empty default is still written, as an
  // empty string.
  SettingEntry text = text_setting(setting_def("T", "G", "L", "H"), "", "file");
  // JSON has no infinity, so the bounds are expected as the lowest and highest signed 64-bit
  // integers. Negative zero has to lose its sign and appear as 0.
  SettingEntry infinite = *number_setting(setting_def("I", "G", "L", "H"), -0.0, -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::infinity());
  const struct {
    SettingEntry entry;
    std::string body;
  } cases[] = {
      {fraction,
       R"({"type": "number", "default": 0.1, "minimum": -0.5, "maximum": 3, "description": "say \"x\" \\ y", )"
       R"("x-group": "G", "x-label": "L", "x-order": 0})"},
      {count,
       R"({"type": "integer", "default": 3, "minimum": 0, "maximum": 9223372036854775807, "description": "H", )"
       R"("x-group": "G", "x-label": "L", "x-order": 0, "x-when": "MODE == 'a'", "x-zero": "none"})"},
      {choice,
       R"({"type": "string", "default": "a", "enum": ["a", "b"], "x-enumLabels": {"a": "A"}, "description": "H", )"
       R"("x-group": "G", "x-label": "L", "x-order": 0})"},
      {text,
       R"({"type": "string", "default": "", "maxLength": 262144, "description": "H", "x-group": "G", "x-label": "L", )"
       R"("x-widget": "file", "x-order": 0})"},
      {infinite,
       R"({"type": "number", "default": 0, "minimum": -9223372036854775808, "maximum": 9223372036854775807, )"
       R"("description": "H", "x-group": "G", "x-label": "L", "x-order": 0})"},
  };
  // Each entry is written in a document of its own, which is why the expected bodies share x-order
  // 0 and end without a comma. The searched text includes the indent and the newline, so an extra
  // member at either end of the body fails too.
  for (const auto& c : cases) {
    std::string document = to_json_schema(of({c.entry}));
    std::string line = "    \"" + c.entry.key() + "\": " + c.body + "\n";
    EXPECT_NE(document.find(line), std::string::npos) << document;
  }
}

TEST(SettingsJson, ListKinds) {
  SettingEntry holes = (*PinRow::schema()).entries[0];
  // The two list settings are filled in directly, without a checking builder. They sit at
  // positions 1 and 2 after the holes, which gives the x-order values expected below.
  ChoiceListSetting sides{{"l", "r"}, {"Left", "Right"}, {"l"}};
  SettingEntry choice_list{setting_def("S", "G", "L", "H"), sides};
  SettingEntry text_list{setting_def("N", "G", "L", "H"), TextListSetting{{"x", "y"}}};
  std::string document = to_json_schema(of({holes, choice_list, text_list}));
  // The match stops after the default, so the pin row's wording can change without touching this
  // test. Nine holes are listed, from 58 to 1218 in steps of 145, within the maxItems of 10.
  EXPECT_NE(document.find(R"("PIN_HOLES": {"type": "array", "items": {"type": "integer", "minimum": 0, )"
                          R"("maximum": 5000}, "maxItems": 10, "default": [58, 203, 348, 493, 638, 783, 928, 1073, 1218], )"),
            std::string::npos)
      << document;
  EXPECT_NE(document.find(R"("S": {"type": "array", "items": {"type": "string", "enum": ["l", "r"]}, "maxItems": 1000, )"
                          R"("x-enumLabels": {"l": "Left", "r": "Right"}, "default": ["l"], "description": "H", )"
                          R"("x-group": "G", "x-label": "L", "x-order": 1},)"),
            std::string::npos)
      << document;
  // The last entry is matched together with the closing braces, which shows that no comma follows
  // it.
  EXPECT_NE(document.find(R"("N": {"type": "array", "items": {"type": "string", "maxLength": 4096}, "maxItems": 1000, )"
                          R"("default": ["x", "y"], )"
                          R"("description": "H", "x-group": "G", "x-label": "L", "x-order": 2})"
                          "\n  }\n}\n"),
            std::string::npos)
      << document;
}

TEST(SettingsJson, ControlCharactersAreEscaped) {
  // The space after \x01 is needed: a hex escape takes as many hex digits as follow, so "\x01bell"
  // would swallow the "be". The key, label, help and default each carry a control character, so
  // escaping is checked in names as well as values.
  SettingEntry text = text_setting(setting_def("K\tEY", "G", "two\nlines", "a\ttab \x01 bell"), "line\r\n", "text");
  std::string document = to_json_schema(of({text}));
  EXPECT_NE(document.find(R"("K\u0009EY": {"type": "string", "default": "line\u000d\n", "maxLength": 4096, "description": )"
                          R"("a\u0009tab \u0001 bell", "x-group": "G", "x-label": "two\nlines")"),
            std::string::npos)
      << document;
  Json parsed = Json::parse(document);
  const Json& body = parsed["properties"]["K\tEY"];
  EXPECT_EQ(body["x-label"], "two\nlines");
  EXPECT_EQ(body["default"], "line\r\n");
}

// Reads the document back with nlohmann-json and compares every member with
// the entry it came from.
void expect_matches(const SettingsSchema& schema) {
  std::string document = to_json_schema(schema);
  Json parsed;
  // A fatal assertion leaves only this helper, not the test that called it. The parsed value is
  // declared outside the macro so that the checks below can use it.
  ASSERT_NO_THROW(parsed = Json::parse(document)) << document;
  EXPECT_EQ(parsed["type"], "object");
  const Json& properties = parsed["properties"];
  // This has to hold before entries are indexed by position. It also catches duplicate keys, which
  // the parser folds into one property, leaving fewer properties than entries.
  ASSERT_EQ(properties.size(), schema.entries.size());
  std::size_t order = 0;
  // The ordered JSON type keeps properties in document order, so the running index can be compared
  // with both the entry list and x-order. The default nlohmann type would sort them by key.
  for (auto it = properties.begin(); it != properties.end(); ++it, ++order) {
    const SettingEntry& entry = schema.entries[order];
    const Json& body = it.value();
    SCOPED_TRACE(entry.key());
    EXPECT_EQ(it.key(), entry.key());
    EXPECT_EQ(body["x-order"], order);
    EXPECT_EQ(body["description"], entry.def.help);
    EXPECT_EQ(body["x-group"], entry.def.group);
    EXPECT_EQ(body["x-label"], entry.def.label);
    // Comparing presence with the optional works both ways: a condition that is set must be
    // written, and an unset one must leave no member behind.
    EXPECT_EQ(body.contains("x-when"), entry.def.when.has_value());
    if (entry.def.when) {
      EXPECT_EQ(body["x-when"], *entry.def.when);
    }
    EXPECT_EQ(body.contains("x-hidden"), schema.hidden.contains(entry.key()));
    // The accessor for a kind gives a null pointer when the entry holds another kind, so this
    // chain runs one branch per entry.
    if (const NumberSetting* number = entry.number()) {
      EXPECT_EQ(body["type"], number->integer ? "integer" : "number");
      // Reading as double lets a default written as 20 equal 20.0. Exact equality suits bounds
      // inside the 64-bit range; an infinite bound would come back as a finite limit and fail
      // here.
      EXPECT_EQ(body["default"].get<double>(), number->default_value);
      EXPECT_EQ(body["minimum"].get<double>(), number->min);
      EXPECT_EQ(body["maximum"].get<double>(), number->max);
      EXPECT_EQ(body.contains("x-zero"), number->zero.has_value());
    } else if (const ChoiceSetting* choice = entry.choice()) {
      EXPECT_EQ(body["type"], "string");
      EXPECT_EQ(body["default"], choice->default_value);
      EXPECT_EQ(body["enum"].get<std::vector<std::string>>(), choice->options);
      ASSERT_EQ(body["x-enumLabels"].size(), choice->labels.size());
      for (std::size_t i = 0; i < choice->labels.size(); ++i) {
        EXPECT_EQ(body["x-enumLabels"][choice->options[i]], choice->labels[i]);
      }
    } else if (const TextSetting* text = entry.text()) {
      EXPECT_EQ(body["type"], "string");
      EXPECT_EQ(body["default"], text->default_value);
      EXPECT_EQ(body["x-widget"], text->widget);
    } else if (const IntListSetting* list = entry.int_list()) {
      EXPECT_EQ(body["type"], "array");
      EXPECT_EQ(body["items"]["minimum"], list->min);
      EXPECT_EQ(body["items"]["maximum"], list->max);
      EXPECT_EQ(body["default"].get<std::vector<std::int32_t>>(), list->default_value);
    } else if (const ChoiceListSetting* choices = entry.choice_list()) {
      EXPECT_EQ(body["items"]["enum"].get<std::vector<std::string>>(), choices->options);
      EXPECT_EQ(body["default"].get<std::vector<std::string>>(), choices->default_value);
    } else if (const TextListSetting* texts = entry.text_list()) {
      EXPECT_EQ(body["default"].get<std::vector<std::string>>(), texts->default_value);
    }
  }
}

std::string golden(const char* name) {
  return test_support::file_text(std::string(KOLVO_SOURCE_DIR) + "/document/settings/tests/data/" + name);
}

// Written once from the builders and checked by hand against the tables the
// forms promise; a change to either document shows here.
TEST(SettingsJson, BuiltSchemaDocuments) {
  EXPECT_EQ(to_json_schema(*PinRow::schema()), golden("pin_row_schema.json"));
  EXPECT_EQ(to_json_schema(*settings_schema()), golden("stock_schema.json"));
}

TEST(SettingsJson, BuiltSchemasReadBack) {
  auto stock = settings_schema();
  ASSERT_TRUE(stock.has_value());
  expect_matches(*stock);
  // The second pass runs on a copy with two keys hidden. Since expect_matches wants one property
  // per entry and x-order equal to the position, hiding must neither remove nor renumber anything.
  SettingsSchema hidden = *stock;
  hidden.hidden = {"SHEET_W", "MATERIAL"};
  expect_matches(hidden);
  auto pins = PinRow::schema();
  ASSERT_TRUE(pins.has_value());
  expect_matches(*pins);
}

}  // namespace
}  // namespace kolvo::document
