// The figures run's steps: the fixtures listed, the figure sets of real
// fixture designs exported by the hosted server, the choice fields worth a
// figure, the base names kept apart, the catalogue rendered for a few
// products, and the real catalogue's schemas and names.
#include "app/figures/figures_run.h"

#include <gtest/gtest.h>

#include <set>

#include "app/figures/figure_slug.h"
#include "app/figures/product_figure.h"
#include "app/figures/tests/figure_checks.h"
#include "app/figures/tests/hosted.h"
#include "client/calls_design.h"
#include "client/testing/scripted_peer.h"
#include "tests/support/captured_log.h"
#include "tests/support/source_dir.h"

namespace kolvo::app {
namespace figures_run_test {

namespace fs = std::filesystem;
using figure_checks::TempFolder;

// One "x" is enough for listing by name, and it is no design, which the test of a broken fixture
// relies on.
void touch(const fs::path& path) { test_support::write_whole_file(path, "x"); }

// Keeps the order of `paths`, so comparing with a list checks the sorting too.
std::vector<std::string> names_of(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& path : paths) names.push_back(path.filename().string());
  return names;
}

TEST(ListFixtures, KolvoEntriesOfTheFolderItselfInOrder) {
  TempFolder folder;
  // Near misses of the extension: other case, another ending after it, and no dot at all. ".kolvo"
  // alone is a name without an extension to std::filesystem.
  for (const char* name : {"a.KOLVO", ".kolvo", "b.kolvo.bak", "kolvo"}) touch(folder.file(name));
  Result<std::vector<fs::path>> none = list_fixtures(folder.path());
  ASSERT_FALSE(none);
  // A folder without fixtures is an error, not an empty list, so a run on the wrong folder cannot
  // pass as a run with nothing to do.
  EXPECT_EQ(none.error().message, "No .kolvo fixtures in " + folder.path());

  // Made out of order so that the expected list shows sorting. Upper case comes before lower, and
  // "b" beside "B" needs a file system that tells case apart.
  for (const char* name : {"b.kolvo", "a.kolvo", "B.kolvo", "x.y.kolvo"}) touch(folder.file(name));
  // Only the folder's own entries count: "deep.kolvo" must not turn up, nor must "sub".
  fs::create_directories(folder.file("sub/deep.kolvo"));
  fs::create_directories(folder.file("dir.kolvo"));  // whether it is a file is not looked at
  Result<std::vector<fs::path>> found = list_fixtures(folder.path());
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(names_of(*found), (std::vector<std::string>{"B.kolvo", "a.kolvo", "b.kolvo", "dir.kolvo", "x.y.kolvo"}));

  const std::string missing = folder.file("missing");
  Result<std::vector<fs::path>> unreadable = list_fixtures(missing);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message, "cannot read the fixtures folder " + missing + ": No such file or directory");
}

client::SizePresetView preset(std::string id, nlohmann::ordered_json params) {
  client::SizePresetView view;
  // The id serves as the label too, as the tests that use this helper do not look at labels.
  view.id = std::move(id);
  view.label = view.id;
  view.params = std::move(params);
  return view;
}

// Each key is followed by a space, the last one too, so the expected strings end in a space.
std::string keys(const std::vector<client::FormFieldSpec>& fields) {
  std::string out;
  for (const client::FormFieldSpec& field : fields) out += field.key + " ";
  return out;
}

TEST(VariedChoiceFields, ChoicesNotInProductionNorDecidedByPresets) {
  Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(R"({"properties": {
      "W": {"type": "number"},
      "LID": {"enum": ["a", "b", "c"], "default": "b"},
      "MACHINING": {"enum": ["laser", "router"], "x-group": "Production"},
      "SIZE": {"enum": ["small", "large"]},
      "FEET": {"enum": ["none", "round"], "x-group": "production"}}})");
  ASSERT_TRUE(fields);
  // W is no choice, and MACHINING is in the group "Production". FEET stays because the group's
  // name is compared with its case.
  EXPECT_EQ(keys(varied_choice_fields(*fields, {})), "LID SIZE FEET ");
  // SIZE drops out here because its options name both presets, so the presets' own figures cover
  // it. LID stays: only one of the two presets sets it.
  const std::vector<client::SizePresetView> presets{preset("small", nlohmann::ordered_json::object()),
                                                    preset("large", nlohmann::ordered_json{{"LID", "a"}})};
  EXPECT_EQ(keys(varied_choice_fields(*fields, presets)), "LID FEET ");
  // Now both presets set LID, so it drops out, while SIZE comes back because neither "p" nor "q"
  // is one of its options.
  const std::vector<client::SizePresetView> lid_presets{preset("p", nlohmann::ordered_json{{"LID", "a"}}),
                                                        preset("q", nlohmann::ordered_json{{"LID", "c"}})};
  EXPECT_EQ(keys(varied_choice_fields(*fields, lid_presets)), "SIZE FEET ");
}

// A preset is asked for by the choice that names every preset; without one
// its values are all the figure can give.
TEST(PresetOverrides, TheSelectorWhenAChoiceNamesEveryPreset) {
  Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(R"({"properties": {
      "LID": {"enum": ["small", "b"]},
      "SIZE": {"enum": ["small", "large", "custom"], "default": "small"}}})");
  ASSERT_TRUE(fields);
  const client::SizePresetView large = preset("large", nlohmann::ordered_json{{"W", 300}});
  const std::vector<client::SizePresetView> presets{preset("small", nlohmann::ordered_json{{"W", 100}}), large};
  // LID comes first and lists "small", but not "large", so it cannot ask for every preset. SIZE
  // can, and its extra option "custom" does no harm.
  EXPECT_EQ(preset_selector(*fields, presets), std::optional<std::string>("SIZE"));
  // Without presets every choice would name them all, as there is nothing to miss; the answer has
  // to be none, not the first choice.
  EXPECT_EQ(preset_selector(*fields, {}), std::nullopt);
  EXPECT_EQ(preset_selector(*fields, std::vector{preset("huge", {})}), std::nullopt);
  // With a selector only the selector is sent and the preset's W is left out; without one the
  // values themselves are sent.
  EXPECT_EQ(preset_overrides("SIZE", large), (nlohmann::ordered_json{{"SIZE", "large"}}));
  EXPECT_EQ(preset_overrides(std::nullopt, large), (nlohmann::ordered_json{{"W", 300}}));
}

TEST(FigureNames, RepeatedOrEmptyNamesFailNamingBothFigures) {
  // One object is kept for all claims, since a clash is only found against names claimed earlier,
  // including those of other products.
  FigureNames names;
  ASSERT_EQ(names.claim("a_b", "a_b", "defaults").value_or(""), "a-b");
  ASSERT_EQ(names.claim("a_b-SIZE-large", "a_b", "size preset large").value_or(""), "a-b-size-large");
  // "_" and "-" both become a hyphen, so two different product ids end at one file name. The
  // message has to name both owners with their variants.
  Result<std::string> repeated = names.claim("a-b", "a-b", "defaults");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message,
            "the figures of a_b (defaults) and of a-b (defaults) would share the file name \"a-b\"; one would "
            "overwrite the other");
  // A preset named like a choice word of the same product.
  Result<std::string> choice = names.claim("a_b-size-large", "a_b", "SIZE = large");
  ASSERT_FALSE(choice);
  // The slug is in lower case, so "a_b-SIZE-large" and "a_b-size-large" both give
  // "a-b-size-large".
  EXPECT_NE(choice.error().message.find("a_b (size preset large) and of a_b (SIZE = large)"), std::string::npos)
      << choice.error().message;
  // An empty slug would leave a figure with nothing but its ending for a name, so it is refused
  // even though no other figure has claimed it.
  Result<std::string> empty = names.claim("--", "--", "defaults");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "the figures of -- (defaults) have no file name: \"--\" has no letter or digit");
}

TEST(CatalogueFigureCount, FlatAndAssembledFiguresThatExist) {
  std::vector<ReferenceEntry> twelve(12);
  for (ReferenceEntry& entry : twelve) entry.assembled = "x-3d.png";
  EXPECT_EQ(catalogue_figure_count(twelve), 24U);
  ReferenceEntry varied;
  varied.variants = {{"a", "a.svg", "a-3d.png"}, {"b", std::nullopt, std::nullopt}, {"c", "c.svg", std::nullopt}};
  // The entry's own flat figure counts 1, "a" counts 2, "b" does not build and counts 0, "c" has
  // no assembled view and counts 1: 4 in all.
  EXPECT_EQ(catalogue_figure_count(std::vector{varied}), 4U);
  EXPECT_EQ(catalogue_figure_count({}), 0U);
}

class HostedRun : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests may use the client
  // without asking again whether the server is up.
  void SetUp() override { ASSERT_TRUE(hosted_.running()) << hosted_.failure(); }

  // A design of `quantity` items of `product` (none when empty) with
  // `params`, saved at `path`.
  void save_design(const fs::path& path, const std::string& product, std::int32_t quantity,
                   nlohmann::ordered_json params = nlohmann::ordered_json::object()) {
    // An ASSERT in this helper leaves only the helper: the test goes on and then fails on the
    // fixture that was not saved.
    client::ClientResult<client::DesignView> design = client::new_design(hosted_.client());
    ASSERT_TRUE(design) << design.error().message;
    if (!product.empty()) {
      client::ClientResult<client::DesignView> added = client::add_item(hosted_.client(), design->id, product);
      ASSERT_TRUE(added) << added.error().message;
      client::ItemChange change;
      change.quantity = quantity;
      // Parameters are set only when given; otherwise the change carries the quantity alone and
      // the item keeps its defaults.
      if (!params.empty()) change.params = params;
      ASSERT_TRUE(client::patch_item(hosted_.client(), design->id, added->items.at(0).id, change));
    }
    // The server itself writes the file at this path, so it has to share the file system with the
    // test. Closing the design afterwards leaves only the file for the run to load.
    ASSERT_TRUE(client::save_design(hosted_.client(), design->id, path.string()));
    ASSERT_TRUE(client::close_design(hosted_.client(), design->id));
  }

  std::vector<std::string> lines_;
  // Takes the place of the console: the lines a run would print are collected in order for the
  // tests to compare.
  ConsoleLine console_ = [this](const std::string& line) { lines_.push_back(line); };
  figure_checks::HostedServer hosted_;
  // Fixtures and output have separate folders because a test below compares everything found in
  // the output folder.
  TempFolder fixtures_;
  TempFolder out_;
};

TEST_F(HostedRun, FigureSetsOfFixturesInOrder) {
  // Saved before "a" so that the order of the lines comes from the listing and not from when the
  // files were made.
  save_design(fixtures_.file("b.kolvo"), "coaster", 2);
  save_design(fixtures_.file("a.kolvo"), "plate", 3);
  save_design(fixtures_.file("empty.kolvo"), "", 0);
  save_design(fixtures_.file("one.kolvo"), "plate", 1);
  // Left by an interrupted run.
  fs::create_directories(out_.file(".work-a/bundle"));
  touch(out_.file(".work-a/stale.txt"));

  Result<std::vector<fs::path>> fixtures = list_fixtures(fixtures_.path());
  ASSERT_TRUE(fixtures);
  // The text is compared again after the run: rendering loads a fixture and must not write it
  // back.
  const std::string example_before = test_support::file_text(fixtures_.file("a.kolvo"));
  Status done = render_figure_sets(hosted_.client(), *fixtures, out_.path(), console_);
  ASSERT_TRUE(done) << done.error().message;
  ASSERT_EQ(lines_.size(), 4U);
  EXPECT_EQ(lines_[0], "  a");
  EXPECT_EQ(lines_[1], "  b");
  EXPECT_EQ(lines_[2], "  empty");
  EXPECT_EQ(lines_[3], "  one");
  EXPECT_EQ(test_support::file_text(fixtures_.file("a.kolvo")), example_before);

  // A directory is iterated in no fixed order, hence the set. Entries beginning with a dot are
  // listed as well, so a work folder left behind, the stale ".work-a" included, would fail the
  // comparison.
  std::set<std::string> written;
  for (const fs::directory_entry& entry : fs::directory_iterator(out_.path())) {
    written.insert(entry.path().filename().string());
  }
  // The empty design has its line on the console but no figures.
  EXPECT_EQ(written, (std::set<std::string>{"a-cut.svg", "a-marked.svg", "b-cut.svg", "b-marked.svg", "one-cut.svg",
                                            "one-marked.svg"}));
  for (const std::string& name : written) {
    const fs::path svg = out_.file(name);
    EXPECT_TRUE(figure_checks::xml_reads(svg)) << name;
    // The PNGs land in the output folder too, but only after `written` was filled, so they do not
    // disturb the comparison above.
    EXPECT_TRUE(figure_checks::rendered_size(svg, out_.file(name + ".png"))) << name;
    // The closing quote belongs to the search: without it a stroke of 0.15 would be found as well.
    EXPECT_EQ(test_support::file_text(svg).find("stroke-width:0.1\""), std::string::npos) << name;
  }
}

TEST_F(HostedRun, AFixtureOnSeveralSheetsIsWarnedAbout) {
  // The parts are made large enough that the six cannot share a sheet: three sheets, so two to a
  // sheet on average.
  save_design(fixtures_.file("many.kolvo"), "plate", 6, {{"PLATE_W", 500}, {"PLATE_H", 500}});
  Status done = render_figure_sets(hosted_.client(), std::vector<fs::path>{fixtures_.file("many.kolvo")}, out_.path(), console_);
  ASSERT_TRUE(done) << done.error().message;
  ASSERT_EQ(lines_.size(), 1U);
  // Several sheets bring a warning on the fixture's line, not a failure; the run still succeeds.
  EXPECT_EQ(lines_[0], "  many  WARNING: spans 3 sheets");
  EXPECT_FALSE(fs::exists(out_.file(".work-many")));
}

TEST_F(HostedRun, AFixtureThatDoesNotLoadEndsTheRun) {
  touch(fixtures_.file("broken.kolvo"));
  Status done = render_figure_sets(hosted_.client(), std::vector<fs::path>{fixtures_.file("broken.kolvo")}, out_.path(), console_);
  ASSERT_FALSE(done);
  // Only that there is a message is checked, not its wording. No line is printed for the fixture,
  // and its work folder is removed on this path too.
  EXPECT_FALSE(done.error().message.empty());
  EXPECT_TRUE(lines_.empty());
  EXPECT_FALSE(fs::exists(out_.file(".work-broken")));
}

// A product's line says either its variants or that it does not build, and
// only those that build are entries, their figures on disk. A request that
// fails otherwise ends the catalogue.
TEST_F(HostedRun, CatalogueOfAFewRealProducts) {
  client::ClientResult<std::vector<client::ProductSummary>> products = client::products(hosted_.client());
  ASSERT_TRUE(products) << products.error().message;
  // Filled in the catalogue's order, which the comparison of lines_[i] with few[i] below depends
  // on.
  std::vector<client::ProductSummary> few;
  for (const client::ProductSummary& product : *products) {
    if (product.id == "plate" || product.id == "tray" || product.id == "coaster") few.push_back(product);
  }
  ASSERT_EQ(few.size(), 3U);
  Result<std::vector<ReferenceEntry>> entries = render_catalogue(hosted_.client(), few, out_.path(), console_);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(lines_.size(), few.size());
  // Moves on only for products that build, so lines and entries are walked side by side: if the
  // second of three does not build, the third line belongs to entry 1.
  std::size_t entry = 0;
  for (std::size_t i = 0; i < few.size(); ++i) {
    if (lines_[i] == "  " + few[i].id + "  WARNING: does not build at its defaults") continue;
    ASSERT_LT(entry, entries->size()) << lines_[i];
    const ReferenceEntry& built = (*entries)[entry++];
    EXPECT_EQ(built.id, few[i].id);
    EXPECT_EQ(lines_[i], "  " + built.id + "  " + std::to_string(built.variants.size()) + " variant(s)");
    EXPECT_TRUE(figure_checks::xml_reads(out_.file(built.flat))) << built.flat;
  }
  // No entry may be left over: one without a line of its own would show here.
  EXPECT_EQ(entry, entries->size());
  const auto tray = std::ranges::find(*entries, "tray", &ReferenceEntry::id);
  ASSERT_NE(tray, entries->end()) << "the tray builds at its defaults";
  EXPECT_EQ(tray->assembled, "tray-3d.png");
  const client::ProductSummary& tray_summary = *std::ranges::find(few, "tray", &client::ProductSummary::id);
  // Size presets first, in their order, each drawn unless it draws what an
  // earlier figure of the tray drew (the defaults are one of the presets).
  std::size_t next = 0;
  // `next` moves on only when the caption at its place matches. With presets A, B, C and B left
  // out as a repeat, the variants start A, C: `next` is 1 after A, still 1 after B and 2 after C.
  for (const client::SizePresetView& preset : tray_summary.size_presets)
    if (next < tray->variants.size() && tray->variants[next].caption == preset.label) ++next;
  // One preset may be missing, no more. The tray needs at least one preset: with none the unsigned
  // subtraction wraps round and the check fails.
  EXPECT_GE(next, tray_summary.size_presets.size() - 1);
  // Every figure on the page builds and no two figures of one product are
  // the same drawing under two captions.
  for (const ReferenceEntry& built : *entries) {
    // Flat and assembled texts are compared as a pair, since two variants may share one of them
    // and still differ. A missing assembled view counts as empty text.
    std::set<std::pair<std::string, std::string>> drawings{
        {test_support::file_text(out_.file(built.flat)),
         built.assembled ? test_support::file_text(out_.file(*built.assembled)) : std::string()}};
    for (const VariantFigure& variant : built.variants) {
      ASSERT_TRUE(variant.flat.has_value()) << built.id << ": " << variant.caption;
      const std::pair<std::string, std::string> drawing{
          test_support::file_text(out_.file(*variant.flat)),
          variant.assembled ? test_support::file_text(out_.file(*variant.assembled)) : std::string()};
      EXPECT_TRUE(drawings.insert(drawing).second) << built.id << ": " << variant.caption << " repeats a figure";
    }
  }

  client::ProductSummary unknown;
  unknown.id = "no_such_product";
  lines_.clear();
  // The unknown product comes first, so an empty list of lines also shows that few[0] was not
  // started after the failure.
  Result<std::vector<ReferenceEntry>> failed =
      render_catalogue(hosted_.client(), std::vector{unknown, few[0]}, out_.path(), console_);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "unknown product: no_such_product");
  EXPECT_TRUE(lines_.empty());
}

// Every shipped size preset as the figures ask for it, on the real server:
// each one builds and draws its sheet.
TEST_F(HostedRun, EveryShippedPresetDraws) {
  client::ClientResult<std::vector<client::ProductSummary>> products = client::products(hosted_.client());
  ASSERT_TRUE(products) << products.error().message;
  // Counts the figures drawn, so that a catalogue without presets cannot pass by leaving the loop
  // empty.
  std::size_t drawn = 0;
  for (const client::ProductSummary& product : *products) {
    if (product.size_presets.empty()) continue;
    client::ClientResult<std::string> schema = client::product_text(hosted_.client(), product.id);
    ASSERT_TRUE(schema) << product.id << ": " << schema.error().message;
    Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(*schema);
    ASSERT_TRUE(fields) << product.id << ": " << fields.error().message;
    const std::optional<std::string> selector = preset_selector(*fields, product.size_presets);
    // Each product with presets is expected to have a selector. The test goes on without one, and
    // the preset's own values are then sent.
    EXPECT_TRUE(selector.has_value()) << product.id;
    for (const client::SizePresetView& preset : product.size_presets) {
      const std::string base = figure_slug(product.id + "-" + preset.id);
      Result<FigureFiles> files = render_product_figure(hosted_.client(), out_.path(), product.id, base,
                                                        preset_overrides(selector, preset));
      // Two different outcomes: a request that failed has no files at all, while a refusal to
      // build is a success without a flat figure.
      ASSERT_TRUE(files) << product.id << " " << preset.id << ": " << files.error().message;
      EXPECT_TRUE(files->flat.has_value()) << product.id << " at preset " << preset.id << " does not build";
      drawn += files->flat.has_value();
    }
  }
  EXPECT_GT(drawn, 10U);
}

// Every product the catalogue offers: its schema reads, its choices keep the
// order of "enum", and the base names of all its figures are distinct and
// not empty.
TEST_F(HostedRun, TheRealCatalogueSchemasAndFigureNames) {
  client::ClientResult<std::vector<client::ProductSummary>> products = client::products(hosted_.client());
  ASSERT_TRUE(products) << products.error().message;
  ASSERT_GT(products->size(), 20U);
  // Shared by all products, as their figures lie in one folder; a new product whose name clashes
  // with another's variant fails here.
  FigureNames names;
  std::size_t choices = 0;
  for (const client::ProductSummary& product : *products) {
    client::ClientResult<std::string> schema = client::product_text(hosted_.client(), product.id);
    ASSERT_TRUE(schema) << product.id << ": " << schema.error().message;
    Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(*schema);
    ASSERT_TRUE(fields) << product.id << ": " << fields.error().message;
    // The schema is parsed a second time without form_from_schema, so its reading of "enum" is
    // checked against the raw text.
    const nlohmann::ordered_json raw = nlohmann::ordered_json::parse(*schema);
    for (const client::FormFieldSpec& field : *fields) {
      const auto* choice = std::get_if<client::ChoiceKind>(&field.kind);
      if (choice == nullptr) continue;
      ++choices;
      const nlohmann::ordered_json& values = raw.at("properties").at(field.key).at("enum");
      ASSERT_EQ(choice->options.size(), values.size()) << product.id << " " << field.key;
      for (std::size_t i = 0; i < values.size(); ++i) {
        // Options hold text: a string value is compared as it is, any other by its JSON text, so
        // the number 3 has to be the option "3".
        EXPECT_EQ(choice->options[i].value, values[i].is_string() ? values[i].get<std::string>() : values[i].dump());
      }
    }
    // Uses EXPECT, so the loop goes on after a clash and one run reports them all.
    auto claimed = [&](const std::string& text, const std::string& variant) {
      Result<std::string> base = names.claim(text, product.id, variant);
      EXPECT_TRUE(base) << base.error().message;
    };
    claimed(product.id, "defaults");
    for (const client::SizePresetView& preset : product.size_presets) {
      claimed(product.id + "-" + preset.id, "size preset " + preset.id);
    }
    for (const client::FormFieldSpec& field : varied_choice_fields(*fields, product.size_presets)) {
      const auto& choice = std::get<client::ChoiceKind>(field.kind);
      for (const client::ChoiceOption& option : choice.options) {
        // The default option has no figure of its own: the product's "defaults" figure already
        // shows it.
        if (option.value != choice.default_value) {
          claimed(product.id + "-" + field.key + "-" + option.value, field.key + " = " + option.value);
        }
      }
    }
  }
  EXPECT_GT(choices, 0U);
}

std::string json_answer(int status, const std::string& body) {
  return client::testing::http_answer(status, "application/json", body);
}

// One product with a size preset that does not build and a choice that does,
// on a scripted server: the order of the renders, their overrides, the
// captions and file names of the variants, the line and the count.
TEST(RenderCatalogue, DefaultsPresetsThenChoicesOnAScriptedServer) {
  using client::testing::http_answer;
  // Every scratch design gets the same id, which is enough because each is deleted before the next
  // is made.
  const std::string design = R"({"id":"d1"})";
  const std::string with_item = R"({"id":"d1","items":[{"id":"i1","product":"box","quantity":1}]})";
  // The affine is the identity, so the part spans 0 0 to 100 50. The sheet below draws no outline,
  // which leaves the corners to give the crop's box.
  const std::string placements = R"([{"name":"a","scope":"i1","index":0,"local_width":100,"local_height":50,)"
                                 R"("affine":{"a":1,"b":0,"c":0,"d":1,"e":0,"f":0}}])";
  const std::string sheet = "<svg width=\"1200mm\" height=\"600mm\" viewBox=\"0 0 1200 600\"></svg>";
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
  // SIZE names the preset "Big" and becomes its selector, and MACHINING is in "Production", so LID
  // = flat is the one choice left to vary.
  const std::string schema = R"({"properties": {
      "SIZE": {"enum": ["Big", "custom"], "default": "custom", "x-label": "Size"},
      "LID": {"enum": ["none", "flat"], "default": "none", "x-label": "Lid", "x-enumLabels": {"flat": "Flat lid"}},
      "MACHINING": {"enum": ["laser", "router"], "x-group": "Production"}}})";
  // The two refusals differ in effect: a status of 400 means the variant does not build, while the
  // code "no_assembled_view" costs only the PNG.
  const std::string refused = R"({"code":"invalid_request","message":"does not fit"})";
  const std::string no_view = R"({"code":"no_assembled_view","message":"no view"})";
  // The answers are in the order of the requests. The defaults take seven and change no item; a
  // variant has one more, the change of the item, before its placements are read. A step added to
  // or taken from a render shifts every answer after it.
  std::vector<client::testing::ScriptedReply> replies{
      // defaults
      {json_answer(201, design)}, {json_answer(200, design)}, {json_answer(201, with_item)},
      {json_answer(200, placements)}, {http_answer(200, "image/svg+xml", sheet)}, {http_answer(200, "image/png", png)},
      {http_answer(204, "", "")},
      // the schema, which names the preset's selector
      {json_answer(200, schema)},
      // the size preset: refused when its placements are read
      {json_answer(201, design)}, {json_answer(200, design)}, {json_answer(201, with_item)},
      {json_answer(200, with_item)}, {json_answer(400, refused)}, {http_answer(204, "", "")},
      // LID = flat: flat figure, no assembled view
      {json_answer(201, design)}, {json_answer(200, design)}, {json_answer(201, with_item)},
      {json_answer(200, with_item)}, {json_answer(200, placements)}, {http_answer(200, "image/svg+xml", sheet)},
      {json_answer(409, no_view)}, {http_answer(204, "", "")}};
  client::testing::ScriptedPeer peer(replies);
  client::ProductSummary box;
  box.id = "box";
  box.title = "Box";
  box.category = "storage";
  client::SizePresetView big;
  big.id = "Big";
  big.label = "Big one";
  // This value must not reach the server: the preset has a selector, and the request checked below
  // carries SIZE alone.
  big.params = nlohmann::ordered_json{{"W", 300}};
  box.size_presets = {big};

  TempFolder out;
  std::vector<std::string> lines;
  test_support::CapturedLog log;
  Result<std::vector<ReferenceEntry>> entries = render_catalogue(
      client::Client::create(peer.url()), std::vector{box}, out.path(), [&](const std::string& line) { lines.push_back(line); });
  ASSERT_TRUE(entries) << entries.error().message;
  // The preset that does not build is left off the page, its reason logged.
  EXPECT_EQ(lines, std::vector<std::string>{"  box  1 variant(s)"});
  ASSERT_EQ(entries->size(), 1U);
  const ReferenceEntry& entry = entries->front();
  EXPECT_EQ(entry.flat, "box.svg");
  EXPECT_EQ(entry.assembled, "box-3d.png");
  // The caption uses the schema's labels, "Lid" and "Flat lid", while the file name is made from
  // the key and the value, LID and flat.
  EXPECT_EQ(entry.variants, (std::vector<VariantFigure>{{"Lid = Flat lid", "box-lid-flat.svg", std::nullopt}}));
  // box.svg, box-3d.png and box-lid-flat.svg; the preset that was left off adds none.
  EXPECT_EQ(catalogue_figure_count(*entries), 3U);
  EXPECT_NE(log.text().find("box (Big one) is left off the reference page: it does not build: does not fit"),
            std::string::npos)
      << log.text();
  const std::vector<std::string> requests = peer.requests();
  // Equal counts show that every scripted answer was used and nothing more was asked, and they
  // guard the indexes below. Counting from 0, the defaults take requests 0 to 6, the schema 7, the
  // preset 8 to 13 and LID 14 to 21.
  ASSERT_EQ(requests.size(), replies.size());
  EXPECT_TRUE(requests[7].starts_with("GET /products/box ")) << requests[7];
  // The preset is chosen by its selector; the server applies its values.
  EXPECT_TRUE(requests[11].starts_with("PATCH /designs/d1/items/i1 ")) << requests[11];
  EXPECT_TRUE(requests[11].ends_with(R"({"params":{"SIZE":"Big"}})")) << requests[11];
  EXPECT_TRUE(requests[17].ends_with(R"({"params":{"LID":"flat"}})")) << requests[17];
  EXPECT_TRUE(fs::is_regular_file(out.file("box-lid-flat.svg")));
}

}  // namespace figures_run_test
}  // namespace kolvo::app
