// Every text parameter of every product, alone on a fresh item, through the
// real server and a folder export, with the texts users type: each is made as
// typed, or refused where it is typed naming the parameter, or the job's
// README says what its fonts or its room leave out, naming the text; an
// export never fails for a letter, and a guide prints a maker's name as typed
// (pdftotext reads it back). What a font draws is told by an independent
// reader: the Hershey line fonts are plain ASCII, the signs' DejaVu Sans Bold
// is asked through FreeType.
//
// CI sends each parameter a text of every script at once and a text of 1,000
// letters; KOLVO_TEXT_SWEEP=all sends each kind of text on its own (Latin,
// Latin-1, Cyrillic, Greek, Hebrew, Arabic, CJK, emoji, a combining mark),
// which takes some minutes.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "product/defined_product.h"
#include "server/tests/route_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace text_parameters_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::HttpAnswer;

// How a product makes a text parameter.
enum class Made {
  LineFont,   // engraved in a Hershey line font
  BoldFont,   // engraved in the signs' DejaVu Sans Bold
  MakerLine,  // a line of the maker's mark (line font), and the guides' footer
  Code,       // encoded in a QR code
  Art,        // SVG markup, or the path of an SVG file
};

struct Parameter {
  std::string product;
  std::string key;
  Made made;
  json shown;  // the other parameters its condition asks for
};

// Every text parameter of the catalog, by how it is made; a text parameter
// not listed fails the test, so a new one is looked at too.
std::optional<Made> made_of(const std::string& product, const std::string& key) {
  static const std::map<std::string, Made> kKeys = {
      {"MAKER_NAME", Made::MakerLine}, {"MAKER_URL", Made::MakerLine}, {"SERIAL_NO", Made::MakerLine},
      {"MAKER_LOGO", Made::Art},       {"MAKER_LETTERMARK", Made::Art}, {"ART", Made::Art},
      {"IMAGE_LEFT", Made::Art},       {"IMAGE_RIGHT", Made::Art},     {"BACK_IMAGE_LEFT", Made::Art},
      {"BACK_IMAGE_RIGHT", Made::Art}, {"PAYLOAD", Made::Code},        {"QR", Made::Code},
  };
  if (const auto found = kKeys.find(key); found != kKeys.end()) return found->second;
  if (key.ends_with("_LOGO")) return Made::Art;  // a decoration's logo
  if (product == "award_plate" || product == "safety_sign" || product == "warning_sign") return Made::BoldFont;
  static const std::set<std::string> kLineFont = {"desk_sign", "tag", "keychain", "coaster", "leaflet_display",
                                                  "zipper_pull", "qr_plate"};
  if (kLineFont.contains(product)) return Made::LineFont;
  return std::nullopt;
}

json shown_with(const std::string& product, const std::string& key) {
  if (product == "desk_sign" && key.starts_with("BACK_")) return {{"BACK", "own"}};
  if (product == "qr_plate" && key == "BOTTOM_TEXT") return {{"BOTTOM_LINE", "custom"}};
  if (product == "zipper_pull" && key == "QR") return {{"FACE", "qr"}};
  if (product == "award_plate" && key == "ART") return {{"BADGE", "own"}};
  if (product == "warning_sign" && key == "ART") return {{"SYMBOL", "own"}};
  return json::object();
}

struct Text {
  const char* kind;
  std::string text;
};

const std::string kLong(1000, 'A');

std::vector<Text> texts_to_send() {
  const std::vector<Text> every = {
      {"plain Latin", "Name Plate 42"},
      {"Latin-1", "Zo\u00eb M\u00fcller Caf\u00e9"},
      {"Cyrillic", "\u041b\u0430\u0432\u043a\u0430 \u0416\u0443\u043a7"},
      {"Greek", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"},
      {"Hebrew", "\u05e9\u05dc\u05d5\u05dd"},
      {"Arabic", "\u0645\u0631\u062d\u0628\u0627 \u0633\u0644\u0627\u0645"},
      {"CJK", "\u4e2d\u6587\u5e97"},
      {"emoji", "Shop \U0001F600\U0001F9E1"},
      {"a combining mark", "Zoe\u0308 n\u0303"},
  };
  std::vector<Text> out;
  const char* sweep = std::getenv("KOLVO_TEXT_SWEEP");
  if (sweep != nullptr && std::string(sweep) == "all") {
    out = every;
    out.push_back({"1,000 letters", kLong});
  } else {
    // The long text is the catalog's lettering test's, product by product.
    std::string all;
    for (const Text& text : every) all += (all.empty() ? "" : " ") + text.text;
    out.push_back({"every script", all});
  }
  return out;
}

// FreeType's reading of the signs' font, apart from the program's.
class BoldFontCmap {
 public:
  BoldFontCmap() {
    FT_Init_FreeType(&library_);
    FT_New_Face(library_, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &face_);
  }
  ~BoldFontCmap() {
    if (face_ != nullptr) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  bool has(char32_t c) const { return face_ != nullptr && FT_Get_Char_Index(face_, c) != 0; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

bool is_mark_or_format(char32_t c) { return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F); }

// The letters of the text the font cannot draw, by the independent readers.
std::u32string lacking(const std::string& text, Made made, const BoldFontCmap& bold) {
  std::u32string out;
  for (char32_t c : unicode::decode_utf8(text)) {
    if (unicode::is_white_space(c)) continue;
    const bool drawn = made == Made::BoldFont ? bold.has(c) : (c >= 0x20 && c <= 0x7E);
    if (!drawn) out.push_back(c);
  }
  return out;
}

// The text as a sentence quotes it: whole up to 40 characters, else its
// first 37 and its length.
std::string quoted(const std::string& text) {
  const std::u32string chars = unicode::decode_utf8(text);
  std::string out = "'";
  for (std::size_t i = 0; i < chars.size() && i < 37; ++i) unicode::append_utf8(out, chars[i]);
  if (chars.size() <= 40) return "'" + text + "'";
  while (out.back() == ' ') out.pop_back();
  return out + "\u2026' (" + std::to_string(chars.size()) + " characters)";
}

// All white space runs as one space, so a sentence the README wraps is found.
std::string one_line(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char32_t c : unicode::decode_utf8(text)) {
    if (unicode::is_white_space(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    unicode::append_utf8(out, c);
  }
  return out;
}

class TextParameters : public testing::RouteFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(serve_quiet_design("/lib/library.toml")); }

  std::vector<Parameter> parameters() {
    std::vector<Parameter> out;
    for (const auto& [id, entry] : parts_->catalog.catalog->products) {
      std::shared_ptr<const product::Product> product = parts_->catalog.catalog->find_product(id);
      if (product == nullptr) continue;
      auto schema = product->item_settings_schema();
      EXPECT_TRUE(schema) << id;
      if (!schema) continue;
      for (const document::SettingEntry& setting : (*schema)->entries) {
        const bool text = setting.text() != nullptr || std::holds_alternative<document::TextListSetting>(setting.data);
        if (!text || (*schema)->hidden.contains(setting.key())) continue;
        const std::optional<Made> made = made_of(id, setting.key());
        EXPECT_TRUE(made) << id << " " << setting.key() << " is a text parameter the test does not know";
        if (made) out.push_back({id, setting.key(), *made, shown_with(id, setting.key())});
      }
    }
    return out;
  }

  // The item's place in the export, from 1, and the file stem of its guide.
  void send(const Parameter& parameter, const Text& text, const BoldFontCmap& bold, std::size_t& exports) {
    SCOPED_TRACE(parameter.product + " " + parameter.key + " with " + text.kind);
    const std::string items = "/designs/" + id_ + "/items";
    const HttpAnswer added = call("POST", items, json{{"product", parameter.product}}.dump());
    ASSERT_EQ(added.status, 201) << added.body;
    const std::string item = json::parse(added.body)["items"].back()["id"];
    json params = parameter.shown;
    const bool list = parameter.key == "LINES";
    params[parameter.key] = list ? json::array({text.text}) : json(text.text);
    const HttpAnswer edited = call("PATCH", items + "/" + item, json{{"params", params}}.dump());
    if (edited.status != 200) {
      // Refused where it is typed: a sentence naming the parameter or the
      // text (a QR plate's bottom line shows its payload, named as that line).
      EXPECT_TRUE(edited.status == 400 || edited.status == 422) << edited.status << " " << edited.body;
      const std::string start = text.text.substr(0, 20);
      EXPECT_TRUE(edited.body.find(parameter.key) != std::string::npos || edited.body.find(start) != std::string::npos)
          << edited.body;
      ASSERT_EQ(call("DELETE", items + "/" + item).status, 200);
      return;
    }
    const std::string folder = out_.path() + "/" + std::to_string(++exports);
    const HttpAnswer exported =
        call("POST", "/designs/" + id_ + "/export/files", json{{"dir", folder}, {"include_step", false}}.dump());
    EXPECT_EQ(exported.status, 200) << "an export never fails for a letter: " << exported.body.substr(0, 600);
    const std::string readme = one_line(test_support::file_text(folder + "/README.txt"));
    check_said(parameter, text, readme, bold);
    if (parameter.made == Made::MakerLine && parameter.key != "SERIAL_NO" && exported.status == 200)
      check_guide(parameter, text, folder);
    ASSERT_EQ(call("DELETE", items + "/" + item).status, 200);
  }

  void check_said(const Parameter& parameter, const Text& text, const std::string& readme, const BoldFontCmap& bold) {
    if (parameter.made == Made::Code || parameter.made == Made::Art) return;
    const std::string said = quoted(text.text);
    if (text.text == kLong) {
      // A maker's line is fitted into the mark, which shrinks it like any other.
      if (parameter.made != Made::MakerLine) {
        EXPECT_NE(readme.find(said + " is "), std::string::npos)
            << "the README says nothing of a 1,000-letter text:\n" << readme;
      }
      return;
    }
    const bool warned = readme.find(said + " is engraved without ") != std::string::npos;
    if (lacking(text.text, parameter.made, bold).empty()) {
      EXPECT_FALSE(warned) << readme;
    } else {
      EXPECT_TRUE(warned) << "letters the font lacks are left out in silence:\n" << readme;
    }
  }

  // The guide's footer prints the maker's name or address as typed, less the
  // letters no guide font has, which the README names.
  void check_guide(const Parameter& parameter, const Text& text, const std::string& folder) {
    std::string guide;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".pdf" && entry.path().filename().string().starts_with("item-1-"))
        guide = entry.path().string();
    if (guide.empty()) return;  // the product has no guide
    const test_support::CommandRun read =
        test_support::run_command("pdftotext -enc UTF-8 " + test_support::shell_quoted(guide) + " -");
    ASSERT_EQ(read.status, 0) << read.output;
    if (text.text == kLong) return;
    const std::string printed = one_line(read.output);
    const std::u32string unprintable = mark_base_unprintable(text.text);
    std::string word;
    const auto look_for = [&] {
      if (!word.empty()) {
        EXPECT_NE(printed.find(word), std::string::npos) << "'" << word << "' in\n" << printed;
      }
      word.clear();
    };
    for (char32_t c : unicode::decode_utf8(unicode::to_nfc(text.text))) {
      if (unicode::is_white_space(c)) {
        look_for();
      } else if (unprintable.find(c) == std::u32string::npos) {
        unicode::append_utf8(word, c);
      } else {
        look_for();
      }
    }
    look_for();
    (void)parameter;
  }

  // CJK and later emoji: no DejaVu face has them (FreeType says so).
  static std::u32string mark_base_unprintable(const std::string& text) {
    static const BoldFontCmap bold;
    std::u32string out;
    for (char32_t c : unicode::decode_utf8(unicode::to_nfc(text)))
      if (!unicode::is_white_space(c) && !bold.has(c)) out.push_back(c);
    return out;
  }

  // A text typed outside a product's own parameters (the item's order, its
  // quantity against its serial) or a maker's line too long for its mark,
  // through the export: the export goes on and the README says `said`; a
  // refusal names `said` in the edit's or the export's answer. `footer` is
  // printed whole in the item's guide (pdftotext reads it back, its line
  // breaks taken out).
  struct ItemText {
    const char* what;
    std::string product;
    json edit;
    std::string said;
    bool refused = false;
    std::string footer;
  };

  void send_item_text(const ItemText& row, std::size_t& exports) {
    SCOPED_TRACE(row.what);
    const std::string items = "/designs/" + id_ + "/items";
    const HttpAnswer added = call("POST", items, json{{"product", row.product}}.dump());
    ASSERT_EQ(added.status, 201) << added.body;
    const std::string item = json::parse(added.body)["items"].back()["id"];
    // Each row alone in the design, whatever the row found.
    check_item_text(row, items + "/" + item, exports);
    ASSERT_EQ(call("DELETE", items + "/" + item).status, 200);
  }

  void check_item_text(const ItemText& row, const std::string& item, std::size_t& exports) {
    const HttpAnswer edited = call("PATCH", item, row.edit.dump());
    const std::string folder = out_.path() + "/" + std::to_string(++exports);
    const HttpAnswer exported =
        edited.status == 200
            ? call("POST", "/designs/" + id_ + "/export/files", json{{"dir", folder}, {"include_step", false}}.dump())
            : HttpAnswer{};
    if (row.refused) {
      const bool named = edited.body.find(row.said) != std::string::npos || exported.body.find(row.said) != std::string::npos;
      EXPECT_TRUE(named) << edited.status << " " << edited.body << "\n" << exported.status << " " << exported.body;
      EXPECT_NE(exported.status, 200) << "a serial past the count is exported: " << exported.body.substr(0, 400);
    } else {
      ASSERT_EQ(edited.status, 200) << edited.body;
      ASSERT_EQ(exported.status, 200) << "an export never fails for what was typed: " << exported.body.substr(0, 600);
      const std::string readme = one_line(test_support::file_text(folder + "/README.txt"));
      EXPECT_NE(readme.find(row.said), std::string::npos) << "not said: " << row.said << "\n" << readme;
    }
    if (!row.footer.empty() && exported.status == 200) {
      std::string guide;
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".pdf" && entry.path().filename().string().starts_with("item-1-"))
          guide = entry.path().string();
      ASSERT_FALSE(guide.empty());
      const test_support::CommandRun read =
          test_support::run_command("pdftotext -enc UTF-8 " + test_support::shell_quoted(guide) + " -");
      ASSERT_EQ(read.status, 0) << read.output;
      std::string joined;
      for (char c : read.output)
        if (c != ' ' && c != '\n' && c != '\f') joined += c;
      EXPECT_NE(joined.find(row.footer), std::string::npos) << "the footer runs off its page:\n" << read.output;
    }
  }

  testing::TempFolder out_;
};

TEST_F(TextParameters, EveryTextParameterIsMadeAsTypedOrSaidWhereItIsTyped) {
  ASSERT_TRUE(test_support::have_tool("pdftotext"));
  const std::vector<Parameter> all = parameters();
  std::set<std::string> products;
  for (const Parameter& p : all) products.insert(p.product);
  EXPECT_GE(all.size(), 40u);
  EXPECT_GE(products.size(), 13u);
  const BoldFontCmap bold;
  std::size_t exports = 0;
  for (const Text& text : texts_to_send()) {
    for (const Parameter& parameter : all) ASSERT_NO_FATAL_FAILURE(send(parameter, text, bold, exports));
  }

  const std::string long_maker = "Shop" + std::string(160, 'x');
  const std::string longest_maker = "Shop" + std::string(996, 'x');
  const ItemText item_texts[] = {
      {"an order too long for the boards' label line", "coaster", {{"order", std::string(200, 'O')}},
       "the order " + quoted(std::string(200, 'O')) + " is too long for the boards' label line", false, ""},
      {"an order of 1,000 letters on a tray", "tray", {{"order", std::string(1000, 'O')}},
       "the order " + quoted(std::string(1000, 'O')) + " is too long for the boards' label line", false, ""},
      {"a maker's name too long for a tray's mark", "tray",
       {{"params", {{"MAKER_NAME", long_maker}, {"SERIAL_NO", "0098"}}}},
       "the maker's name (MAKER_NAME) " + quoted(long_maker) + " is left off", false, ""},
      {"a maker's name too long for a stackable bin's mark", "stackable_bin",
       {{"params", {{"MAKER_NAME", long_maker}, {"SERIAL_NO", "0098"}}}},
       "the maker's name (MAKER_NAME) " + quoted(long_maker) + " is left off", false, ""},
      {"a maker's name too long for a divider tray's mark", "divider_tray",
       {{"params", {{"MAKER_NAME", long_maker}, {"SERIAL_NO", "0098"}}}},
       "the maker's name (MAKER_NAME) " + quoted(long_maker) + " is left off", false, ""},
      {"a guide's footer of 1,000 letters", "tray", {{"params", {{"MAKER_NAME", longest_maker}}}},
       "the maker's name (MAKER_NAME) " + quoted(longest_maker) + " is left off", false, longest_maker},
      {"a serial with a prefix counts in its digits", "tray", {{"quantity", 3}, {"params", {{"SERIAL_NO", "SN-0098"}}}},
       "Serial No. SN-0098 to SN-0100", false, ""},
      {"Arabic-Indic digits count", "tray", {{"quantity", 3}, {"params", {{"SERIAL_NO", "\u0663"}}}},
       "Serial No. \u0663 to \u0665", false, ""},
      {"a serial of letters is shared, and said", "tray",
       {{"quantity", 3}, {"params", {{"SERIAL_NO", "\u0416\u0443\u043a"}}}},
       "copies all engrave the serial number '\u0416\u0443\u043a'", false, ""},
      {"a serial past the largest count", "tray", {{"quantity", 3}, {"params", {{"SERIAL_NO", "9223372036854775808"}}}},
       "cannot number 3 copies", true, ""},
      {"twenty nines", "tray", {{"quantity", 3}, {"params", {{"SERIAL_NO", "99999999999999999999"}}}},
       "cannot number 3 copies", true, ""},
  };
  for (const ItemText& row : item_texts) EXPECT_NO_FATAL_FAILURE(send_item_text(row, exports));
}

}  // namespace text_parameters_test
}  // namespace kolvo::server
