// Item rows: parameters over defaults, templates, decals and their files,
// quantity, enabled, the manual layout and TOML values as trees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "document/value_tree_text.h"
#include "design/yaml/document_reading.h"
#include "design/yaml/loader/yaml_load.h"
#include "design/yaml/tests/yaml_test_text.h"
#include "design/yaml/yaml_item.h"
#include "design/yaml/yaml_layout.h"
#include "tests/support/temp_folder.h"

namespace kolvo::design::yaml {
namespace yaml_item_test {

using testing::yaml;

const document::ValueTree::Map& as_map(const document::ValueTree& tree) { return std::get<document::ValueTree::Map>(tree.value); }

std::string issues_text(const OpenReport& report) { return testing::issues_text(report, false); }

std::string params_text(const document::ParamSet& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out += ", ";
    out += key + "=" + placeholder_value_text(value);
  }
  return out;
}

TEST(YamlItemParams, DefaultsThenTheItemsOwn) {
  struct Case {
    const char* params;
    const char* values;
    const char* issues;
  };
  const Case cases[] = {
      {"{H: 60, D: 30}", "W=100.0, H=60.0, D=30.0", ""},
      {"{W: null, LID: true}", "W=100.0, H=50.0, LID=yes", ""},
      {"[1, 2]", "W=100.0, H=50.0", "MALFORMED_ROW params: not a mapping; kept as written"},
      {"{W: {a: 1}}", "H=50.0", "INVALID_VALUE W: {a=1} is not a parameter value; kept as written"},
      {"{L: [1, 2.5, a]}", "W=100.0, H=50.0, L=[1.0, 2.5, a]", ""},
  };
  const document::ValueTree defaults = yaml("{W: 100, H: 50}");
  for (const Case& c : cases) {
    OpenReport report;
    const document::ValueTree params = yaml(c.params);
    EXPECT_EQ(params_text(build_item_params(&params, as_map(defaults), 0, report)), c.values) << c.params;
    EXPECT_EQ(issues_text(report), c.issues) << c.params;
  }
}

TEST(YamlItemParams, PlaceholdersInTemplates) {
  document::ParamSet params;
  params.insert_or_assign("W", document::ParamValue(100.0));
  params.insert_or_assign("H", document::ParamValue(50.0));
  params.insert_or_assign("SIDE", document::ParamValue("front"));
  params.insert_or_assign("L", document::ParamValue(document::ParamValue::List{document::ParamValue(1.0), document::ParamValue(2.5), document::ParamValue("a")}));
  struct Case {
    const char* text;
    const char* filled;
  };
  const Case cases[] = {
      {"{{orderno}}-{W}", "{{orderno}}-100.0"}, {"{w}-x", "-x"},       {"{W", "{W"},
      {"{ W}", "{ W}"},                         {"{}", "{}"},          {"{W}}", "{W}}"},
      {"{L}", "[1.0, 2.5, a]"},                 {"é{SIDE}é", "éfronté"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_param_placeholders(c.text, params), c.filled) << c.text;
  }
  OpenReport report;
  const document::ValueTree templates = yaml("[{part: '{SIDE}', kind: text, payload: '{W} mm', block: '{W}x{H}'}, engrave me]");
  const document::ValueTree filled = fill_decal_templates(std::get<document::ValueTree::List>(templates.value), params, 4, report);
  EXPECT_EQ(document::to_text(filled), "[{part=front, kind=text, payload={W} mm, block=100.0x50.0}]");
  EXPECT_EQ(issues_text(report), "MALFORMED_ROW decal template: engrave me is not a mapping; kept as written");
  EXPECT_EQ(document::to_text(report.unreadable.at(0)), "{decal template=engrave me}");
}

class YamlDecals : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::canonical(temp_.path());
    roots_ = {folder_.string()};
    context_.folder = folder_.string();
    context_.roots = roots_;
    context_.catalog = &catalog_;
    context_.assets = as_map(yaml("{logo: {type: svg, data: '<svg/>'}, photo: {type: png, data: x}, f: {type: font, "
                                  "data: AAAA}, empty: {type: svg}}"));
  }
  std::vector<document::Decal> read(std::string_view decals) {
    const document::ValueTree list = yaml(decals);
    return read_yaml_decals(&list, context_, 2, report_);
  }
  test_support::TempFolder temp_;
  std::filesystem::path folder_;
  std::vector<std::string> roots_;
  Catalog catalog_;
  YamlItemContext context_;
  OpenReport report_;
};

TEST_F(YamlDecals, FieldsFilesAndAssets) {
  const std::vector<document::Decal> decals = read(
      "[{part: lid, kind: text, payload: Hello},"
      " {kind: svg, payload: art/logo.svg, quarterTurns: 1.5},"
      " {kind: svg, payload: '  <svg/>', quarterTurns: -0.5},"
      " {kind: svg, payload: '{{makerlogo}}', quarterTurns: '1'},"
      " {kind: svg, payload: 'asset:logo'}, {kind: svg, payload: 'asset:photo'}, {kind: svg, payload: 'asset:empty'},"
      " {kind: raster, payload: img.png}, {kind: filledtext, font: fonts/a.ttf}, {kind: filledtext, font: 'asset:f'},"
      " {kind: filledtext, font: 'data:font/ttf;base64,BBBB'}, {kind: text, font: 'asset:x'}, {kind: SVG, payload: a.svg},"
      " {part: p, placement: everywhere, x: 3, qrLevel: H, qrEncoding: byte}]");
  ASSERT_EQ(decals.size(), 14u);
  const std::string d = folder_.string();
  EXPECT_EQ(decals[0], document::Decal::create("lid", "text", "Hello", 0, 0, 0, 0, 0, ""));
  EXPECT_EQ(decals[0].qr_level, "L");
  EXPECT_EQ(decals[1].payload, d + "/art/logo.svg");
  EXPECT_EQ(decals[1].quarter_turns, 2);
  EXPECT_EQ(decals[2].payload, "  <svg/>");
  EXPECT_EQ(decals[2].quarter_turns, 0);
  EXPECT_EQ(decals[3].payload, "{{makerlogo}}");
  EXPECT_EQ(decals[3].quarter_turns, 0);
  EXPECT_EQ(decals[4].payload, "<svg/>");
  EXPECT_EQ(decals[5].payload, "asset:photo");
  EXPECT_EQ(decals[6].payload, "");
  EXPECT_EQ(decals[7].payload, "img.png");
  EXPECT_EQ(decals[8].font, d + "/fonts/a.ttf");
  EXPECT_EQ(decals[9].font, "data:font/ttf;base64,AAAA");
  EXPECT_EQ(decals[10].font, "data:font/ttf;base64,BBBB");
  EXPECT_EQ(decals[11].font, "asset:x");
  EXPECT_EQ(decals[12].payload, "a.svg");
  EXPECT_EQ(decals[13].x, 3.0);
  EXPECT_TRUE(decals[13].placement.is_blank());
  EXPECT_EQ(decals[13].qr_level, "H");
  EXPECT_EQ(decals[13].qr_encoding, "byte");
  EXPECT_EQ(issues_text(report_),
            "MISSING_REFERENCE asset:photo: the decal's embedded file is missing from the save | "
            "INVALID_DECAL p: unknown placement: everywhere; placed at its saved x/y instead; kept as written");
}

TEST_F(YamlDecals, AnUndecodableDataUriIsKeptAndReported) {
  const std::vector<document::Decal> decals = read(
      "[{part: lid, kind: filledtext, font: 'data:font/ttf;base64,AA*A'},"
      " {part: side, kind: raster, payload: 'data:image/png;base64,iVBO R'},"
      " {part: top, kind: raster, payload: 'data:image/png;base64,iVBORw=='},"
      " {part: back, kind: text, font: 'data:font/ttf;base64,*'}]");
  ASSERT_EQ(decals.size(), 4u);
  EXPECT_EQ(decals[0].font, "data:font/ttf;base64,AA*A");
  EXPECT_EQ(decals[1].payload, "data:image/png;base64,iVBO R");
  // Only the decoding is checked here, and only where the kind reads a data URI.
  EXPECT_EQ(issues_text(report_),
            "INVALID_DECAL lid: the decal's embedded font is not valid Base64 | "
            "INVALID_DECAL side: the decal's embedded image is not valid Base64");
}

TEST_F(YamlDecals, NamesOutsideTheFolderAreKeptAside) {
  const std::vector<document::Decal> decals =
      read("[{kind: svg, payload: ../../x.svg}, {kind: svg, payload: /etc/passwd}, {kind: filledtext, font: /etc/f.ttf}]");
  ASSERT_EQ(decals.size(), 3u);
  EXPECT_EQ(decals[0].payload, "");
  EXPECT_EQ(decals[1].payload, "");
  EXPECT_EQ(decals[2].font, "");
  EXPECT_EQ(issues_text(report_),
            "MISSING_REFERENCE ../../x.svg: ../../x.svg lies outside the design's folder; kept as written | "
            "MISSING_REFERENCE /etc/passwd: /etc/passwd lies outside the design's folder; kept as written | "
            "MISSING_REFERENCE /etc/f.ttf: /etc/f.ttf lies outside the design's folder; kept as written");
  EXPECT_EQ(document::to_text(report_.unreadable.at(1)), "{decal={kind=svg, payload=/etc/passwd}}");
}

TEST_F(YamlDecals, RowsMakeItems) {
  context_.params = as_map(yaml("{W: 100}"));
  struct Case {
    const char* row;
    const char* product;
    const char* params;
    int quantity;
    bool enabled;
  };
  const Case cases[] = {
      {"{W: 120, H: 40}", "plate", "W=120.0, H=40.0", 1, true},
      {"{product: box}", "box", "W=100.0", 1, true},
      {"{product: box, W: 120}", "box", "W=100.0", 1, true},
      {"{quantity: 2.9}", "plate", "W=100.0", 2, true},
      {"{quantity: -3}", "plate", "W=100.0", -3, true},
      {"{quantity: '3'}", "plate", "W=100.0", 1, true},
      {"{enabled: false}", "plate", "W=100.0", 1, false},
      {"{enabled: 'False'}", "plate", "W=100.0", 1, true},
      {"{enabled: 'off'}", "plate", "W=100.0", 1, false},
  };
  for (const Case& c : cases) {
    const document::ValueTree row = yaml(c.row);
    Result<document::CutListItem> item = read_yaml_item(*params_from_map(row), context_, report_, 0);
    ASSERT_TRUE(item) << c.row;
    EXPECT_EQ(item->product, c.product) << c.row;
    EXPECT_EQ(params_text(item->params), c.params) << c.row;
    EXPECT_EQ(item->quantity, c.quantity) << c.row;
    EXPECT_EQ(item->enabled, c.enabled) << c.row;
  }
  EXPECT_TRUE(report_.issues.empty());
  // More copies than any job can cut: the row is refused, not clamped.
  Result<document::CutListItem> huge = read_yaml_item(*params_from_map(yaml("{quantity: 1e12}")), context_, report_, 4);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message, "item 5: quantity must be between 1 and 100000, got 1000000000000");
}

TEST(YamlLayout, Placements) {
  struct Case {
    const char* layout;
    const char* result;
  };
  const Case cases[] = {
      {"[{piece: a, board: 0, x: 10, y: 5, rotation: -90}]", "a 0 10.0 5.0 270"},
      {"[{piece: a, rotation: 45}]", "rotationDeg must be a multiple of 90, got 45"},
      {"[{piece: a, board: -0.4}]", "a 0 0.0 0.0 0"},
      {"[{piece: a, board: -1}]", "a layout placement's board must not be negative"},
      {"[{piece: a}, {piece: a}]", "piece placed more than once: a"},
      {"{}", "\"layout\" must be a YAML list"},
      {"[7]", "a layout placement must be a YAML mapping"},
      {"[]", ""},
  };
  for (const Case& c : cases) {
    const document::ValueTree layout = yaml(c.layout);
    Result<std::vector<document::PiecePose>> read = read_manual_layout(&layout);
    std::string got;
    if (!read) {
      got = read.error().message;
    } else {
      for (const document::PiecePose& pose : *read)
        got += pose.piece + " " + std::to_string(pose.board) + " " + document::to_text(document::ValueTree::real(pose.x)) + " " +
               document::to_text(document::ValueTree::real(pose.y)) + " " + std::to_string(pose.rotation);
    }
    EXPECT_EQ(got, c.result) << c.layout;
  }
  EXPECT_TRUE(read_manual_layout(nullptr)->empty());
}

TEST(YamlLayout, TomlValuesAsTrees) {
  using definition::TomlEntry;
  using definition::TomlValue;
  const TomlValue table = TomlValue::table({TomlEntry{"b", TomlValue::integer(1), {}},
                                            TomlEntry{"a", TomlValue::array({TomlValue::floating(2.5), TomlValue::boolean(true),
                                                                             TomlValue::datetime("1979-05-27")}), {}}});
  EXPECT_EQ(document::debug_form(doc_value_from_toml(table)),
            "Map({\"b\": Integer(1), \"a\": List([Real(2.5), Boolean(true), Text(\"1979-05-27\")])})");
}

}  // namespace
}  // namespace kolvo::design::yaml
