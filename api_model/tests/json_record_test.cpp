/*
 * Tests the JSON reader that fills C++ records from lists of field descriptions, along with the
 * free-form values and maps read through the same JsonReader. Two small record types, one nested
 * in a list of the other, serve most of the record cases. Many refusals are checked down to the
 * exact message, line and column, so a change in wording or position counting fails here even if
 * the text is still refused. In several tests nlohmann's parser judges the same text as a second
 * opinion.
 */
#include "api_model/json_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"

namespace kolvo::api_model {
namespace json_record_test {

using nlohmann::ordered_json;

struct Slot {
  std::int32_t row = 0;
  double depth = 0.0;
  friend bool operator==(const Slot&, const Slot&) = default;
};

// The member initialisers double as the defaults of the Defaulted fields, so {"id":"a","count":1}
// gives size 1.0 and on true. The defaulted comparison covers every member, which lets a case
// check the whole record at once.
struct Tool {
  std::string id;
  std::int32_t count = 0;
  double size = 1.0;
  std::optional<std::string> note;
  std::vector<Slot> slots;
  bool on = true;
  friend bool operator==(const Tool&, const Tool&) = default;
};

const JsonRecordSpec<Slot>& slot_spec() {
  // A function-local static is built once, on first use, and lives to the end of the program, so
  // the reference stays good for tool_spec(), which builds its list reader from it.
  static const JsonRecordSpec<Slot> descriptor{"Slot",
                                         {json_field("row", FieldNeed::Required, &Slot::row, read_i32),
                                          json_field("depth", FieldNeed::Defaulted, &Slot::depth, read_f64)}};
  return descriptor;
}

const JsonRecordSpec<Tool>& tool_spec() {
  // Field order matters beyond the object form: an array is read by position, so ["a",7] fills id
  // and count. The required fields come first, so a short array can stop after them.
  static const JsonRecordSpec<Tool> descriptor{
      "Tool",
      {json_field("id", FieldNeed::Required, &Tool::id, read_text),
       json_field("count", FieldNeed::Required, &Tool::count, read_i32),
       json_field("size", FieldNeed::Defaulted, &Tool::size, read_f64),
       json_field("note", FieldNeed::Defaulted, &Tool::note, optional_form(read_text)),
       json_field("slots", FieldNeed::Defaulted, &Tool::slots, list_form(record_form(slot_spec()))),
       json_field("on", FieldNeed::Defaulted, &Tool::on, read_boolean)}};
  return descriptor;
}

TEST(JsonRecord, ReadsRecords) {
  struct Case {
    const char* text;
    Tool want;
  };
  const Case cases[] = {
      {R"({"id":"a","count":1})", {"a", 1, 1.0, std::nullopt, {}, true}},
      {" {\"count\":-2147483648 ,\n \"id\":\"\\u00e9\\ud83d\\udce6\\/\", \"size\":2, \"note\":null} \n",
       {"\xc3\xa9\xf0\x9f\x93\xa6/", INT32_MIN, 2.0, std::nullopt, {}, true}},
      {R"({"x":{"deep":[1,2.5,{"y":null}],"s":"\""},"id":"a","count":1,"note":"n","slots":[{"row":3},[4,0.5]]})",
       {"a", 1, 1.0, "n", {{3, 0.0}, {4, 0.5}}, true}},
      {R"(["a",7,2.5,null,[],false])", {"a", 7, 2.5, std::nullopt, {}, false}},
      {R"(["a",7])", {"a", 7, 1.0, std::nullopt, {}, true}},
      // Keys spelt with escapes name the same fields, nested ones too.
      {R"({"\u0069d":"a","c\u006fu\u006et":1,"slots":[{"r\u006fw":3,"\u0078":{"\u0079":1}}]})",
       {"a", 1, 1.0, std::nullopt, {{3, 0.0}}, true}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Result<Tool> got = read_json_record_text(tool_spec(), cases[i].text);
    ASSERT_TRUE(got) << cases[i].text << ": " << got.error().message;
    EXPECT_EQ(*got, cases[i].want) << cases[i].text;
  }
}

TEST(JsonRecord, Refusals) {
  // Columns count from 1. A value of the wrong type is reported at its first character, so 1.0 in
  // the fourth case is at column 19; a repeated key at its opening quotation mark, column 11 in
  // the first case; a missing field at the closing brace. Text that ends early is reported one
  // past its last character. Broken UTF-8 is placed at the first character inside the quotation
  // marks, and the message adds the byte index from there.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":"a","id":"b","count":1})", "duplicate field `id` at line 1 column 11"},
      {R"({"id":"a","\u0069d":"b","count":1})", "duplicate field `id` at line 1 column 11"},
      {R"({"id":"a"})", "missing field `count` at line 1 column 10"},
      {R"({"id":"a","count":1.0})", "invalid type: floating point `1.0`, expected i32 at line 1 column 19"},
      {R"({"id":"a","count":3000000000})", "invalid value: integer `3000000000`, expected i32 at line 1 column 19"},
      {"{\n  \"id\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 9"},
      {R"({"id":"a","count":1,"on":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 26"},
      {R"({"id":"a","count":1} x)", "trailing characters at line 1 column 22"},
      {R"({"id":"a","count":1}{})", "trailing characters at line 1 column 21"},
      {R"("a")", "invalid type: string \"a\", expected struct Tool at line 1 column 1"},
      {R"({"id":"a","count":1,"slots":{}})", "invalid type: map, expected a sequence at line 1 column 29"},
      {R"({"id":"a","count":1,"slots":[7]})", "invalid type: integer `7`, expected struct Slot at line 1 column 30"},
      {R"(["a"])", "invalid length 1, expected struct Tool with 6 elements at line 1 column 1"},
      {R"(["a",1,2,null,[],true,7,8])", "invalid length 8, expected fewer elements in array at line 1 column 1"},
      {R"({"id":"a",})", "trailing comma at line 1 column 11"},
      {R"({"id":"a" "count":1})", "expected `,` or `}` at line 1 column 11"},
      {R"({"id" "a"})", "expected `:` at line 1 column 7"},
      {R"({id:"a"})", "key must be a string at line 1 column 2"},
      {R"({"id":"a")", "EOF while parsing an object at line 1 column 10"},
      {R"({"id":"a","count":1,"slots":[{"row":1},])", "trailing comma at line 1 column 40"},
      {R"({"id":"a","count":1,"slots":[{"row":1} {"row":2}]})", "expected `,` or `]` at line 1 column 40"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {R"({"id":"a\u0001\x"})", "invalid escape at line 1 column 15"},
      {R"({"id":"\ud800x"})", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"({"id":"\udc00"})", "lone trailing surrogate in hex escape at line 1 column 8"},
      {"{\"id\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
      {"{\"id\":\"caf\xc3\"}", "incomplete utf-8 byte sequence from index 3 at line 1 column 8"},
      {"{\"id\":\"\xff\"}", "invalid utf-8 sequence of 1 bytes from index 0 at line 1 column 8"},
      {R"({"id":"a","count":01})", "invalid number at line 1 column 20"},
      {R"({"id":"a","count":1,"size":1.})", "invalid number at line 1 column 30"},
      {R"({"id":"a","count":1,"size":-})", "invalid number at line 1 column 29"},
      {R"({"id":"a","count":1,"size":1e400})", "number out of range at line 1 column 28"},
      {R"({"id":"a","count":1,"size":NaN})", "expected value at line 1 column 28"},
      {R"({"id":"a","count":1,"size":tru})", "expected value at line 1 column 28"},
  };
  for (const auto& [text, want] : cases) {
    Result<Tool> got = read_json_record_text(tool_spec(), text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().message, want) << text;
  }
}

// Records of more fields than a word has bits still find repeated and
// missing fields.
TEST(JsonRecord, WideRecordsFindRepeatedAndMissingFields) {
  constexpr std::size_t kFields = 70;
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < kFields; ++at) names.push_back("f" + std::to_string(at));
    return names;
  }();
  using Wide = std::vector<std::int32_t>;
  JsonRecordSpec<Wide> form{"Wide", {}};
  // Only the last field, f69, is required, so its absence must be noticed beyond the first 64
  // fields. Each reader captures its index by value because it runs after the loop has ended.
  for (std::size_t at = 0; at < kFields; ++at)
    form.fields.push_back({keys[at], at == kFields - 1 ? FieldNeed::Required : FieldNeed::Defaulted,
                           [at](JsonReader& in, Wide& record) -> Status {
                             KOLVO_TRY(record[at], read_i32(in));
                             return ok();
                           }});
  auto object = [](std::vector<std::size_t> fields) {
    std::string text = "{";
    // Each member's value is its own field number, so {0, 63} gives {"f0":0,"f63":63}. The size
    // test is false only while the text is the lone opening brace, which keeps a comma from going
    // first.
    for (std::size_t field : fields) text += (text.size() > 1 ? "," : "") + ("\"f" + std::to_string(field) + "\":" + std::to_string(field));
    return text + "}";
  };
  const std::string all_text = object({0, 63, 64, 69});
  JsonReader all_in(all_text);
  // The starting record is passed in with all 70 elements, as the field readers write by index and
  // don't grow the vector; -1 shows which fields were not read.
  Result<Wide> all = read_json_record(form, all_in, Wide(kFields, -1));
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_EQ((*all)[0], 0);
  EXPECT_EQ((*all)[63], 63);
  EXPECT_EQ((*all)[64], 64);
  EXPECT_EQ((*all)[69], 69);
  EXPECT_EQ((*all)[1], -1);
  // In the first case each member takes 8 characters after the brace, with commas at columns 10,
  // 19 and 28, so the second f64 begins at column 29.
  const std::pair<std::vector<std::size_t>, const char*> refusals[] = {
      {{69, 64, 65, 64}, "duplicate field `f64` at line 1 column 29"},
      {{69, 0, 63, 63}, "duplicate field `f63` at line 1 column 27"},
      {{0, 65, 68}, "missing field `f69` at line 1 column 26"},
  };
  for (const auto& [fields, want] : refusals) {
    const std::string text = object(fields);
    JsonReader in(text);
    Result<Wide> got = read_json_record(form, in, Wide(kFields, -1));
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().message, want) << text;
  }
}

// A string's plain bytes are scanned several at a time: a quotation mark,
// an escape, a control character or a byte past ASCII at any place of a run
// of any length is found where it is.
TEST(JsonReader, StringRunsEndWhereTheyEnd) {
  const std::pair<std::string, std::string> specials[] = {
      {"\\\"", "\""}, {"\\\\", "\\"}, {"\\n", "\n"}, {"\xc3\xa9", "\xc3\xa9"}, {"\xf0\x9f\x93\xa6", "\xf0\x9f\x93\xa6"}};
  // Lengths 0 to 20 with the special item at each place give 231 layouts, among them the item
  // right after the opening quotation mark and right before the closing one.
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      const std::string before(at, 'a');
      const std::string after(length - at, 'b');
      for (const auto& [written, meant] : specials) {
        const std::string text = "\"" + before + written + after + "\"";
        JsonReader in(text);
        Result<std::string> got = in.read_string();
        ASSERT_TRUE(got) << text << ": " << got.error().message;
        EXPECT_EQ(*got, before + meant + after) << text;
        EXPECT_TRUE(in.finish()) << text;
        EXPECT_EQ(*got, ordered_json::parse(text).get<std::string>()) << text;
      }
      // The opening quotation mark is column 1, so a control character after three plain bytes is
      // at column 5, which is at + 2. The UTF-8 messages keep column 2 and give the byte index
      // instead. \xc3 announces a two-byte character: followed by a b it is invalid, at the end of
      // the string it is incomplete.
      const std::pair<std::string, std::string> refused[] = {
          {std::string(1, '\x01'), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                                        std::to_string(at + 2)},
          {"\xff", "invalid utf-8 sequence of 1 bytes from index " + std::to_string(at) + " at line 1 column 2"},
          {"\xc3", after.empty() ? "incomplete utf-8 byte sequence from index " + std::to_string(at) + " at line 1 column 2"
                                 : "invalid utf-8 sequence of 1 bytes from index " + std::to_string(at) +
                                       " at line 1 column 2"},
      };
      for (const auto& [bad, want] : refused) {
        const std::string text = "\"" + before + bad + after + "\"";
        JsonReader in(text);
        Result<std::string> got = in.read_string();
        ASSERT_FALSE(got) << text;
        EXPECT_EQ(got.error().message, want) << text;
        EXPECT_FALSE(ordered_json::accept(text)) << text;
      }
    }
  }
}

// The limit counts characters, however the text writes them: plain, as UTF-8
// of several bytes, or as escapes (a surrogate pair is one character).
TEST(JsonReader, StringLimitCountsCharactersAndLongTextOptsOut) {
  // The number is the count of characters, not bytes: the third text is two four-byte characters,
  // a two-byte one and an escape, which makes 4 from 12 written bytes. The limit set below is
  // inclusive, so 4 characters pass and 5 are refused.
  const std::pair<std::string, std::size_t> texts[] = {
      {"abcd", 4}, {"\\u00e9\\u00e9\\u00e9\\u00e9", 4}, {"\xf0\x9f\x93\xa6\xf0\x9f\x93\xa6\xc3\xa9\\n", 4},
      {"\\ud83d\\udce6\\ud83d\\udce6\\ud83d\\udce6\\ud83d\\udce6", 4}, {"abcde", 5},
      {"\\ud83d\\udce6\\ud83d\\udce6\\ud83d\\udce6\\ud83d\\udce6\\ud83d\\udce6", 5}};
  for (const auto& [written, chars] : texts) {
    SCOPED_TRACE(written);
    const std::string text = "\"" + written + "\"";
    JsonReader in(text);
    in.set_string_limit(4);
    Result<std::string> got = in.read_string();
    if (chars <= 4) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(*got, ordered_json::parse(text).get<std::string>());
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message,
                "invalid length: more than 4 characters, expected a string of at most 4 at line 1 column 1");
    }
  }
  // A reader without a limit keeps none, and long text is not held to the short limit.
  const std::string big = "\"" + std::string(100000, 'x') + "\"";
  JsonReader plain(big);
  EXPECT_TRUE(plain.read_string());
  JsonReader limited(big);
  limited.set_string_limit(10);
  EXPECT_FALSE(limited.read_string());
  JsonReader long_text(big);
  long_text.set_string_limit(10);
  EXPECT_TRUE(read_long_text(long_text));
  // A free-form value's strings are long text.
  const std::string array = "[" + big + "]";
  JsonReader value(array);
  value.set_string_limit(10);
  EXPECT_TRUE(read_json_value(value));
}

TEST(JsonRecord, DepthLimit) {
  // The brackets sit under a name the record doesn't know, so the limit also has to hold while a
  // value is skipped.
  auto nested = [](int depth) {
    return R"({"id":"a","count":1,"skip":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The object itself is one level, so 127 arrays inside it make 128, the deepest accepted.
  EXPECT_TRUE(read_json_record_text(tool_spec(), nested(127)));
  Result<Tool> deep = read_json_record_text(tool_spec(), nested(128));
  ASSERT_FALSE(deep);
  // The first bracket is at column 28, so the 128th, which opens level 129, is at 28 + 127 = 155.
  EXPECT_EQ(deep.error().message, "recursion limit exceeded at line 1 column 155");
  // With no object around them, the 129th bracket is the one refused. The long run shows that the
  // reader gives up there instead of recursing on through the text.
  Result<ordered_json> value = read_json_value_text(std::string(100000, '['));
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message, "recursion limit exceeded at line 1 column 129");
}

TEST(JsonRecord, FreeFormValuesKeepKindsAndOrder) {
  Result<ordered_json> value =
      read_json_value_text(R"({"z":1,"a":1.0,"neg":-5,"big":18446744073709551615,"huge":1e999999999999999999x})");
  ASSERT_FALSE(value);  // "1e9...x" is a number and then a stray letter
  // big is the largest unsigned 64-bit integer and past is one more, so past is kept as a
  // floating-point number. tiny lies below the smallest double and reads as 0.0, whereas the
  // refusals above include 1e400 for a double field.
  value = read_json_value_text(R"({"z":1,"a":1.0,"neg":-5,"big":18446744073709551615,"past":18446744073709551616,)"
                               R"("tiny":1e-400,"s":"\"","l":[true,false,null]})");
  ASSERT_TRUE(value) << value.error().message;
  std::vector<std::string> names;
  for (const auto& [name, member] : value->items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "neg", "big", "past", "tiny", "s", "l"}));
  EXPECT_TRUE((*value)["z"].is_number_integer());
  EXPECT_TRUE((*value)["a"].is_number_float());
  EXPECT_EQ((*value)["neg"].get<std::int64_t>(), -5);
  EXPECT_TRUE((*value)["big"].is_number_unsigned());
  EXPECT_TRUE((*value)["past"].is_number_float());
  EXPECT_EQ((*value)["tiny"].get<double>(), 0.0);
  EXPECT_EQ(*json_value_text(*value),
            R"({"z":1,"a":1.0,"neg":-5,"big":18446744073709551615,"past":1.8446744073709552e+19,"tiny":0.0,)"
            R"("s":"\"","l":[true,false,null]})");
  Result<ordered_json> twice = read_json_value_text(R"({"k":1,"k":2})");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message, "duplicate field `k` at line 1 column 8");
}

// A field answering to a second name reads under either; meeting it under
// both is a duplicate named by its own key. A free-form value told to keep a
// repeated key holds it once, at its first place, with the later value.
TEST(JsonRecord, AliasesAndRepeatedKeysKeptOnce) {
  // The second name is the last item of the field description, so this field is built by hand and
  // borrows its read function from json_field.
  static const JsonRecordSpec<Slot> aliased{
      "Slot", {json_field("row", FieldNeed::Defaulted, &Slot::row, read_i32),
               JsonFieldSpec<Slot>{"depth", FieldNeed::Defaulted,
                                   json_field("depth", FieldNeed::Defaulted, &Slot::depth, read_f64).read, "dp"}}};
  Result<Slot> by_alias = read_json_record_text(aliased, R"({"dp":2.5,"row":1})");
  ASSERT_TRUE(by_alias) << by_alias.error().message;
  EXPECT_EQ(*by_alias, (Slot{1, 2.5}));
  Result<Slot> both = read_json_record_text(aliased, R"({"depth":1,"dp":2})");
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error().message, "duplicate field `depth` at line 1 column 12");

  // Keeping applies inside nested objects too: the inner k ends as [2], and b stays in front of a
  // while its value is replaced outright by the later object.
  JsonReader in(R"({"b":1,"a":{"k":1,"k":[2]},"b":{"c":3}})");
  Result<ordered_json> kept = read_json_value(in, RepeatedKeys::KeepFirstPlace);
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(*json_value_text(*kept), R"({"b":{"c":3},"a":{"k":[2]}})");
}

// An object of 200,000 members reads in linear time as a free-form value and
// as a map, and a key repeated at its very end is still found (a scan of the
// members for each key would take minutes here).
TEST(JsonRecord, LargeObjectsFindRepeatedKeysInLinearTime) {
  constexpr int kMembers = 200000;
  std::string text = "{";
  for (int i = 0; i < kMembers; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  const std::string whole = text + "}";
  // k0 is the first member, so finding its repeat here needs the first of 200,000 keys to be still
  // remembered at the end.
  const std::string repeated = text + ",\"k0\":1}";

  Result<ordered_json> value = read_json_value_text(whole);
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ(value->size(), std::size_t{kMembers});
  Result<ordered_json> twice = read_json_value_text(repeated);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message.rfind("duplicate field `k0`", 0), 0u) << twice.error().message;

  // entries_form gives key and value pairs in text order, which is why back() below is the last
  // member written.
  const auto map = entries_form(read_i64);
  auto entries = read_json_text(whole, map);
  ASSERT_TRUE(entries) << entries.error().message;
  EXPECT_EQ(entries->size(), std::size_t{kMembers});
  EXPECT_EQ(entries->back(), (std::pair<std::string, std::int64_t>{"k199999", 199999}));
  auto map_twice = read_json_text(repeated, map);
  ASSERT_FALSE(map_twice);
  EXPECT_EQ(map_twice.error().message.rfind("duplicate field `k0`", 0), 0u) << map_twice.error().message;
}

// Objects of every size up to past the point where repeated keys are looked
// up in a table: a key given again, early or late, is refused, or kept once at
// its first place with the later value, as nlohmann's parser keeps it.
TEST(JsonRecord, RepeatedKeysFoundInObjectsOfEverySize) {
  for (int size = 1; size <= 40; ++size) {
    std::string text = "{";
    for (int i = 0; i < size; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    for (int again = 0; again < size; ++again) {
      // The repeat carries a text where the first had a number, so keeping the earlier value would
      // show. The new member z follows to check that adding members goes on in the right place
      // after a repeat.
      const std::string repeated = text + ",\"k" + std::to_string(again) + "\":\"x\",\"z\":true}";
      JsonReader kept_in(repeated);
      Result<ordered_json> kept = read_json_value(kept_in, RepeatedKeys::KeepFirstPlace);
      ASSERT_TRUE(kept) << repeated << ": " << kept.error().message;
      EXPECT_EQ(kept->dump(), ordered_json::parse(repeated).dump()) << repeated;
      Result<ordered_json> refused = read_json_value_text(repeated);
      ASSERT_FALSE(refused) << repeated;
      EXPECT_EQ(refused.error().message.rfind("duplicate field `k" + std::to_string(again) + "`", 0), 0u)
          << refused.error().message;
    }
    Result<ordered_json> whole = read_json_value_text(text + "}");
    ASSERT_TRUE(whole) << text;
    EXPECT_EQ(whole->size(), static_cast<std::size_t>(size));
  }
}

// Differential check with nlohmann's parser: texts it writes read back equal,
// and on mutated texts both accept or refuse alike (without repeated keys,
// which nlohmann accepts, and within the depth limit).
TEST(JsonRecord, AgreesWithNlohmann) {
  std::mt19937_64 rng(113);
  std::function<ordered_json(int)> random_value = [&](int depth) -> ordered_json {
    // Past depth 3 only the five scalar kinds are drawn, so the recursion ends and nesting stays
    // at most four deep, well within the reader's limit of 128.
    switch (rng() % (depth > 3 ? 5 : 7)) {
      case 0: return nullptr;
      case 1: return rng() % 2 == 0;
      // Shifting by 0 to 63 bits spreads the sizes; without it nearly all integers would have 18
      // or 19 digits.
      case 2: return static_cast<std::int64_t>(rng()) >> (rng() % 64);
      case 3: {
        // Random bits copied into a double can give any exponent, very small values included. JSON
        // has no infinity or NaN, so those become 0.5.
        std::uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return std::isfinite(v) ? v : 0.5;
      }
      case 4: {
        std::string s;
        for (int n = static_cast<int>(rng() % 8); n > 0; --n) {
          const int pick = static_cast<int>(rng() % 4);
          // Control characters make the writer escape, the two multi-byte characters are added
          // whole so that the text stays valid UTF-8, and the last case spans printable ASCII from
          // the space to the tilde.
          s += pick == 0 ? std::string(1, static_cast<char>(rng() % 0x20))
               : pick == 1 ? std::string("\xe2\x80\x94")
               : pick == 2 ? std::string("\xf0\x9f\x93\xa6")
                           : std::string(1, static_cast<char>(' ' + rng() % 95));
        }
        return s;
      }
      case 5: {
        ordered_json a = ordered_json::array();
        for (int n = static_cast<int>(rng() % 4); n > 0; --n) a.push_back(random_value(depth + 1));
        return a;
      }
      default: {
        ordered_json o = ordered_json::object();
        // Counting down gives distinct keys, k3 to k1 at most, so the generated text itself holds
        // no repeated key.
        for (int n = static_cast<int>(rng() % 4); n > 0; --n) o["k" + std::to_string(n)] = random_value(depth + 1);
        return o;
      }
    }
  };
  // These bytes bear on the grammar, numbers, escapes or UTF-8, so an edit with one is more likely
  // to make a near miss than a wholly random byte would be.
  const char noise[] = "{}[],:\"\\ 0-1e.tfnu\x01\xc3\xff";
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    const ordered_json value = random_value(0);
    const std::string text = value.dump(rng() % 2 ? 1 : -1);
    Result<ordered_json> back = read_json_value_text(text);
    ASSERT_TRUE(back) << text << ": " << back.error().message;
    EXPECT_EQ(*back, value) << text;
    std::string mutated = text;
    for (int n = 1 + static_cast<int>(rng() % 2); n > 0; --n) {
      // The place may equal the size, where a byte can be inserted but not overwritten; the size
      // test below keeps the two apart.
      const std::size_t at = rng() % (mutated.size() + 1);
      const char c = noise[rng() % (sizeof noise - 1)];
      if (rng() % 2 && at < mutated.size()) mutated[at] = c;
      else mutated.insert(at, 1, c);
    }
    const bool theirs = ordered_json::accept(mutated);
    Result<ordered_json> ours = read_json_value_text(mutated);
    // A text accepted here must be accepted by nlohmann too, and a refused one refused. Repeated
    // keys are passed over, as an edit can make them, for example by turning k2 into k1.
    if (ours) {
      EXPECT_TRUE(theirs) << mutated;
    } else if (ours.error().message.rfind("duplicate field", 0) != 0) {
      EXPECT_FALSE(theirs) << mutated << ": " << ours.error().message;
      ++refused;
    }
  }
  // Guards against edits that hardly ever break the text, which would leave the refusing side
  // almost untested.
  EXPECT_GT(refused, 500);
}

}  // namespace
}  // namespace kolvo::api_model
