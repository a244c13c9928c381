// The whole catalog swept over its parameter space as a new user would try
// it: every product at its defaults, each preset, each choice, each number at
// its minimum and its maximum, and seeded random sets, under the default stock
// and under stocks of 3 and 12 mm and without a tab recess. Every piece that
// comes back is judged by Boost.Geometry on a flattening of the tests' own
// (outline valid, holes inside and apart, material left, no zero-length edge),
// with its engravings, score lines and pockets on the part and off its holes,
// and a piece too large for the board inside its clamping border must be
// named by an item warning. A refusal passes only with a sentence a maker
// would understand. The defaults under the default stock build and fit.
//
// KOLVO_SWEEP_RANDOM sets the random sets per product and stock (1 in CI; the
// long run in scripts/catalog_sweep.sh takes many), KOLVO_SWEEP_SEED the seed
// (each stock adds its index, so that the stocks draw different sets).
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <numbers>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "base/parallel_map.h"
#include "document/settings/stock_settings.h"
#include "part/piece_name.h"
#include "product/defined_pack.h"
#include "product/tests/catalog_support.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace catalog_sweep_test {

using part::CutListEntry;
using part::PartGeometry;
using part::shown_part_name;

using namespace catalog;  // NOLINT: the shared catalog helpers

std::size_t env_count(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

// A refusal a maker can act on: a sentence without code names (a lower-case
// word joined by "_" outside quotes, "::"), internal forms ("got ", "must be
// >") or a negative length.
bool reads_as_a_maker_sentence(const std::string& message) {
  if (message.size() < 12) return false;
  std::string unquoted;
  bool quoted = false;
  for (char c : message) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      unquoted += c;
    }
  }
  for (const char* internal : {"::", "got "}) {
    if (unquoted.find(internal) != std::string::npos) return false;
  }
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // A bound is a maker's when it is a length ("depth must be < 7.800 mm");
  // "must be > 0" or "minY (…) must be <= maxY" are a library's.
  for (std::size_t at = unquoted.find("must be "); at != std::string::npos;
       at = unquoted.find("must be ", at + 1)) {
    std::size_t i = at + 8;
    if (i >= unquoted.size() || (unquoted[i] != '<' && unquoted[i] != '>')) continue;
    ++i;
    if (i < unquoted.size() && unquoted[i] == '=') ++i;
    while (i < unquoted.size() && unquoted[i] == ' ') ++i;
    const std::size_t number = i;
    while (i < unquoted.size() && (digit(unquoted[i]) || unquoted[i] == '.')) ++i;
    if (i == number || unquoted.compare(i, 3, " mm") != 0) return false;
  }
  // A setting named as the form writes it ("MAKER_QR=logo_qr") is the
  // maker's own choice, not a code name: skip its value.
  for (std::size_t eq = unquoted.find('='); eq != std::string::npos; eq = unquoted.find('=', eq + 1)) {
    if (eq == 0 || !upper(unquoted[eq - 1])) continue;
    std::size_t end = eq + 1;
    while (end < unquoted.size() && (lower(unquoted[end]) || digit(unquoted[end]) || unquoted[end] == '_')) ++end;
    unquoted.erase(eq + 1, end - eq - 1);
  }
  for (std::size_t i = 1; i + 1 < unquoted.size(); ++i) {
    const char c = unquoted[i];
    if (c == '_' && (lower(unquoted[i - 1]) || digit(unquoted[i - 1])) && lower(unquoted[i + 1])) return false;
    if (c == '-' && unquoted[i - 1] == ' ' && digit(unquoted[i + 1])) return false;
  }
  return true;
}

// What a sentence gets wrong about its numbers, or empty: a figure of four or
// more decimals (a formula's double, not a length a maker measures), a bound
// of 0 ("use at most 0 dividers", "stand only 0 mm high": the thing cannot be
// made at all, and the sentence should say what makes it so), or a range
// whose first end lies past its second ("from 120 to 80 mm").
std::string number_fault(const std::string& message) {
  static const std::regex long_decimal("[0-9]\\.[0-9]{4,}");
  if (std::regex_search(message, long_decimal)) return "a number of four or more decimals";
  static const std::regex zero_bound("\\b(at most|only|up to|no more than|the|fit) 0(?![.,0-9])");
  if (std::regex_search(message, zero_bound)) return "a bound of 0";
  static const std::regex range("(?:between|from|or) (-?[0-9]+(?:\\.[0-9]+)?)(?: mm)? (?:and|to) (-?[0-9]+(?:\\.[0-9]+)?)");
  for (std::sregex_iterator i(message.begin(), message.end(), range), end; i != end; ++i) {
    if (std::stod((*i)[1].str()) > std::stod((*i)[2].str())) return "an empty range";
  }
  return "";
}

// The piece guard's own sentence ("The part "…" cannot be cut: …").
bool caught_by_the_guard(const std::string& message) {
  return message.starts_with("The part \"") && message.find("\" cannot be cut: ") != std::string::npos;
}

// One build of a product judged as the sweep judges it: a refusal must read
// as a maker's sentence and never be the guard's; every piece must be sound,
// and one too large for the default board must be named by a warning.
// Returns whether it built.
bool judge_build(const Product& product, const Settings& settings, const std::string& where, bool at_defaults) {
  const auto& defined = static_cast<const DefinedProduct&>(product);
  auto pieces = product.cut_pieces(settings);
  if (!pieces) {
    const Error& error = pieces.error();
    EXPECT_NE(error.code, "not_built") << where << ": " << error.message;
    EXPECT_TRUE(reads_as_a_maker_sentence(error.message)) << where << " refuses with: " << error.message;
    EXPECT_EQ(number_fault(error.message), "") << where << " refuses with: " << error.message;
    // The soundness guard is the last word, not the answer: a piece it
    // refuses is one the builders drew wrong or the checks let through.
    EXPECT_FALSE(caught_by_the_guard(error.message)) << where << " builds a piece the guard refuses: "
                                                     << error.message;
    // A product with no parts of its own (printed, or not yet authored) says so.
    const bool has_parts = !defined.definition().parts.empty() || defined.definition().walls.has_value();
    EXPECT_FALSE(has_parts && at_defaults) << where << ": " << error.message;
    return false;
  }
  EXPECT_FALSE(pieces->empty()) << where;
  auto warnings = product.warnings(settings);
  EXPECT_TRUE(warnings.has_value()) << where << ": " << (warnings ? "" : warnings.error().message);
  if (!warnings) return true;
  for (const std::string& text : *warnings) EXPECT_EQ(number_fault(text), "") << where << " warns: " << text;
  // The board's warning names a piece as people read it ("top bottom" for
  // the key "top_bottom"), in quotes.
  auto named_too_large = [&](const std::string& shown) {
    return std::any_of(warnings->begin(), warnings->end(), [&](const std::string& text) {
      return text.find("\"" + shown + "\"") != std::string::npos &&
             text.find("will not nest on this stock") != std::string::npos;
    });
  };
  std::vector<std::string> too_large;
  for (const CutListEntry& entry : *pieces) {
    const std::string fault = testing::catalog_piece_fault(entry.geometry);
    EXPECT_TRUE(fault.empty()) << where << ", " << entry.geometry.name << ": " << fault;
    if (fits_board(entry.geometry)) continue;
    too_large.push_back(shown_part_name(entry.geometry.name));
    EXPECT_FALSE(at_defaults) << where << ": " << entry.geometry.name << " does not fit the default board";
    EXPECT_TRUE(named_too_large(too_large.back()))
        << where << ": " << entry.geometry.name << " is larger than the board, unwarned";
  }
  // Nor is a piece that fits named, unless another piece of its name does not.
  for (const CutListEntry& entry : *pieces) {
    const std::string shown = shown_part_name(entry.geometry.name);
    if (!fits_board(entry.geometry) || std::find(too_large.begin(), too_large.end(), shown) != too_large.end()) continue;
    EXPECT_FALSE(named_too_large(shown)) << where << ": " << entry.geometry.name << " fits the board, but is warned";
  }
  return true;
}

// Every catalog product's variations (as `of` gives them) built under the
// stock, each piece judged and each refusal read.
void sweep_catalog(const Stock& stock, const std::function<std::vector<Variation>(const DefinedProduct&)>& of) {
  const bool default_stock = stock.values.empty();
  std::size_t built = 0;
  std::size_t refused = 0;
  for (const std::string& folder : pack_folders()) {
    auto pack = load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::unique_ptr<Product> product = source->instantiate();
      const auto& defined = static_cast<const DefinedProduct&>(*product);
      for (const Variation& variation : of(defined)) {
        Settings settings = variation.settings;
        for (const auto& [key, value] : stock.values) settings.set(key, value);
        const std::string where = std::string(product->id()) + " at " + variation.what + " on " + stock.name;
        if (judge_build(*product, settings, where, default_stock && variation.what == "defaults")) {
          ++built;
        } else {
          ++refused;
        }
      }
    }
  }
  std::cout << stock.name << ": " << built << " built, " << refused << " refused\n";
  EXPECT_GT(built, refused);
}

class CatalogSweep : public ::testing::TestWithParam<std::size_t> {};

// In CI: every product at its defaults and at KOLVO_SWEEP_RANDOM (1 here)
// seeded random sets under each stock, each stock drawing its own sets (so
// four per product in all, about a minute and a half of CPU time under the
// sanitizers); the presets, choices and bounds at the default stock are the
// catalog tests' own.
TEST_P(CatalogSweep, DefaultsAndRandomSets) {
  const std::size_t random_sets = env_count("KOLVO_SWEEP_RANDOM", 1);
  const std::uint64_t seed = env_count("KOLVO_SWEEP_SEED", 132) + GetParam();
  sweep_catalog(kStocks[GetParam()], [&](const DefinedProduct& product) {
    return random_variations(product, random_sets, seed);
  });
}

// The whole sweep (presets, choices and bounds under every stock besides the
// random sets): minutes under the sanitizers, so scripts/catalog_sweep.sh
// runs it in an optimised build, with many random sets.
TEST_P(CatalogSweep, DISABLED_NoInvalidPieceAndOnlyClearRefusals) {
  const std::size_t random_sets = env_count("KOLVO_SWEEP_RANDOM", 3);
  const std::uint64_t seed = env_count("KOLVO_SWEEP_SEED", 132) + GetParam();
  sweep_catalog(kStocks[GetParam()], [&](const DefinedProduct& product) {
    return sweep_variations(product, random_sets, seed);
  });
}

INSTANTIATE_TEST_SUITE_P(Stocks, CatalogSweep, ::testing::Range<std::size_t>(0, std::size(kStocks)));

// The thicknesses the stock form offers, from its least to its most.
std::pair<double, double> thickness_range() {
  auto schema = document::settings_schema();
  EXPECT_TRUE(schema);
  if (schema) {
    for (const auto& entry : schema->entries)
      if (entry.key() == "T" && entry.number() != nullptr) return {entry.number()->min, entry.number()->max};
  }
  ADD_FAILURE() << "the stock form has no thickness";
  return {5.0, 5.0};
}

// Every product at its defaults on every `step` mm of the stock form's
// thickness (KOLVO_THICKNESS_STEP in hundredths of a millimetre; 25 here,
// finer in scripts/catalog_sweep.sh): each builds, or refuses with a sentence
// a maker can act on, never the piece guard's. The products are built side
// by side; what each says is read in catalog order.
void sweep_thickness(double step) {
  const auto [least, most] = thickness_range();
  std::vector<double> thicknesses;
  for (double t = least; t <= most + 1e-9; t = std::round((t + step) * 100.0) / 100.0) thicknesses.push_back(t);
  if (thicknesses.back() < most) thicknesses.push_back(most);
  const std::vector<std::unique_ptr<Product>> products = catalog_products();
  struct Verdict {
    std::size_t built = 0;
    std::vector<std::string> faults;
  };
  auto verdicts = parallel_map(std::span(products), 0, [&](const std::unique_ptr<Product>& product) -> Result<Verdict> {
    Verdict verdict;
    const Settings defaults = default_settings(static_cast<const DefinedProduct&>(*product));
    for (const double t : thicknesses) {
      Settings settings = defaults;
      settings.set("T", t);
      const std::string where = std::string(product->id()) + " at T " + format_display(t);
      auto pieces = product->cut_pieces(settings);
      if (pieces) {
        ++verdict.built;
        if (pieces->empty()) verdict.faults.push_back(where + " builds no piece");
        continue;
      }
      const std::string& message = pieces.error().message;
      // A number past a hundredth is a formula's, not a maker's, figure.
      const bool unrounded = message.find("00000") != std::string::npos || message.find("99999") != std::string::npos;
      if (!reads_as_a_maker_sentence(message) || caught_by_the_guard(message) || pieces.error().code == "not_built" ||
          unrounded || !number_fault(message).empty())
        verdict.faults.push_back(where + " refuses with: " + message);
    }
    return verdict;
  });
  ASSERT_TRUE(verdicts) << verdicts.error().message;
  std::size_t built = 0;
  for (std::size_t i = 0; i < products.size(); ++i) {
    const Result<Verdict>& verdict = (*verdicts)[i];
    ASSERT_TRUE(verdict) << products[i]->id() << ": " << verdict.error().message;
    built += verdict->built;
    for (const std::string& fault : verdict->faults) ADD_FAILURE() << fault;
  }
  std::cout << thicknesses.size() << " thicknesses from " << format_display(least) << " to " << format_display(most)
            << " mm: " << built << " of " << thicknesses.size() * products.size() << " builds\n";
}

TEST(CatalogThickness, EveryProductAtItsDefaultsBuildsOrSaysWhyOnEveryThickness) {
  sweep_thickness(static_cast<double>(env_count("KOLVO_THICKNESS_STEP", 25)) / 100.0);
}

// A drawer in stock of no more than twice its loose fit (the fine thickness
// sweep's 0.4 mm at the default fit) has no tongue on its bottom to sit in
// the walls' rabbets: refused in the maker's words with the thickness the fit
// needs, and stock just thicker builds sound pieces.
TEST(CatalogThickness, ADrawerInStockOfTwiceItsLooseFitSaysTheThicknessItNeeds) {
  const auto drawer = catalog_product("drawer");
  ASSERT_NE(drawer, nullptr);
  for (const auto& [t, fit] : {std::pair{0.4, 0.2}, std::pair{0.3, 0.2}, std::pair{2.0, 1.0}}) {
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*drawer));
    settings.set("T", t);
    settings.set("FIT_LOOSE", fit);
    const auto refused = drawer->cut_pieces(settings);
    ASSERT_FALSE(refused) << t << " mm";
    EXPECT_EQ(refused.error().message, "A bottom in " + format_display(t) + " mm stock with a " + format_display(fit) +
                                           " mm joint slack has no tongue to sit in its rabbet: use stock thicker "
                                           "than " + format_display(2 * fit) + " mm or a closer joint fit.");
    settings.set("T", 2 * fit + 0.01);
    const auto pieces = drawer->cut_pieces(settings);
    ASSERT_TRUE(pieces) << 2 * fit + 0.01 << " mm: " << pieces.error().message;
    for (const CutListEntry& entry : *pieces)
      EXPECT_EQ(testing::catalog_piece_fault(entry.geometry), "") << 2 * fit + 0.01 << " mm, " << entry.geometry.name;
  }
}

// Stock thinner than any rack is cut from: the rack shelf under 1.7 mm and
// the rack faces under 0.17 mm are refused in their own sentence, naming the
// least thickness, and build from that thickness on.
TEST(CatalogThickness, RackPartsInStockTooThinNameTheLeastThickness) {
  struct Case {
    const char* id;
    double thin;
    double least;
    const char* sentence;
  };
  const Case cases[] = {
      {"rack_shelf", 1.69, 1.7, "A rack shelf's top in 1.69 mm stock has holes that run into each other: use stock at "
                                "least 1.7 mm thick."},
      {"rack_shelf", 0.1, 1.7, "A rack shelf's top in 0.1 mm stock has holes that run into each other: use stock at "
                               "least 1.7 mm thick."},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const char* face : {"rack_blank", "rack_cable_manager", "rack_passthrough", "rack_shelf_cantilever"})
    all.push_back({face, 0.16, 0.17, "A rack face in 0.16 mm stock is too thin for its score lines: use stock at least "
                                     "0.17 mm thick."});
  for (const Case& c : all) {
    const auto product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
    settings.set("T", c.thin);
    const auto refused = product->cut_pieces(settings);
    ASSERT_FALSE(refused) << c.id << " at " << c.thin;
    EXPECT_EQ(refused.error().message, c.sentence) << c.id;
    settings.set("T", c.least);
    const auto built = product->cut_pieces(settings);
    EXPECT_TRUE(built) << c.id << " at " << c.least << ": " << (built ? "" : built.error().message);
  }
}

// A 10-inch face whose maker's mark leaves no room for even one keystone or
// finger: the sentence says that none fits and what to change, never "at most
// 0" with advice to ask for fewer (sets the long sweep found). With a narrower
// mark the same set builds or asks for fewer.
TEST(CatalogRefusals, AFaceWithRoomForNoneSaysNoneFitsNotAtMostZero) {
  struct Case {
    const char* id;
    std::vector<std::pair<const char*, double>> numbers;
    const char* sentence;
  };
  const Case cases[] = {
      {"rack_patch_panel",
       {{"U", 6}, {"BRAND_W", 119.8}, {"PORTS", 28}, {"GROUP", 31}, {"PITCH", 32.4}, {"KEYSTONE_W", 18.4},
        {"KEYSTONE_H", 11}, {"WEB", 4}},
       "No 18.4 mm keystone fits the panel's face beside a 119.8 mm maker's mark: make the mark or the keystones "
       "narrower, or the panel wider."},
      {"rack_patch_panel",
       {{"U", 4}, {"BRAND_W", 99.5}, {"PORTS", 13}, {"GROUP", 35}, {"PITCH", 34}, {"KEYSTONE_W", 25.6},
        {"KEYSTONE_H", 19.7}, {"WEB", 2.4}},
       "No 25.6 mm keystone fits the panel's face beside a 99.5 mm maker's mark: make the mark or the keystones "
       "narrower, or the panel wider."},
      {"rack_cable_manager",
       {{"U", 2}, {"FINGERS", 8}, {"BRAND_W", 108.5}, {"PITCH", 67.3}, {"REACH", 35.7}},
       "No finger fits the face at a 67.3 mm pitch beside a 108.5 mm maker's mark: make the mark narrower, the pitch "
       "smaller or the panel wider."},
      {"rack_cable_manager",
       {{"U", 3}, {"FINGERS", 6}, {"BRAND_W", 113}, {"PITCH", 116.8}, {"REACH", 149.2}},
       "No finger fits the face at a 116.8 mm pitch beside a 113 mm maker's mark: make the mark narrower, the pitch "
       "smaller or the panel wider."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    const auto product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
    settings.set("STANDARD", mark_base::SettingValue(std::string("10")));
    for (const auto& [key, value] : c.numbers) settings.set(key, value);
    const auto refused = product->cut_pieces(settings);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, c.sentence);
    EXPECT_EQ(number_fault(refused.error().message), "");
    EXPECT_TRUE(reads_as_a_maker_sentence(refused.error().message));
    // The advice holds: with the narrowest mark, the face has room for one.
    settings.set("BRAND_W", 20.0);
    const auto narrower = product->cut_pieces(settings);
    if (!narrower) {
      EXPECT_EQ(narrower.error().message.find("No "), std::string::npos) << narrower.error().message;
    }
  }
}

// A 1U rack shelf in common 8 and 9 mm ply: its rails are too low for the
// hooks that hang them in the rear face, which is said in the shelf's words
// (no piece guard, no unrounded figure), and the advice holds: one unit more
// builds on every one of those thicknesses.
TEST(CatalogThickness, ARackShelfInNineMillimetrePlySaysToAddAUnitAndTheAdviceHolds) {
  const auto shelf = catalog_product("rack_shelf");
  ASSERT_NE(shelf, nullptr);
  const Settings defaults = default_settings(static_cast<const DefinedProduct&>(*shelf));
  for (const double t : {7.5, 7.75, 8.0, 8.5, 9.0, 9.25}) {
    Settings settings = defaults;
    settings.set("T", t);
    const auto refused = shelf->cut_pieces(settings);
    ASSERT_FALSE(refused) << t;
    EXPECT_EQ(refused.error().message, "The side rails of a 1U shelf in " + format_display(t) +
                                           " mm stock leave no room for the hooks that hang them in the rear face: "
                                           "add a unit or use thinner stock.");
    settings.set("U", 2.0);
    const auto built = shelf->cut_pieces(settings);
    EXPECT_TRUE(built) << t << ": " << built.error().message;
  }
  Settings thinner = defaults;
  thinner.set("T", 7.25);
  EXPECT_TRUE(shelf->cut_pieces(thinner)) << "thinner stock, as the sentence says";
}

}  // namespace
}  // namespace kolvo::product

namespace kolvo::product {
namespace catalog_sweep_test {

using namespace catalog;  // NOLINT: the shared catalog helpers

// Settings at which the sweep found pieces the guard had to refuse, or a
// refusal where there is room: each now builds, and every piece is sound to
// the judge.
TEST(CatalogSweepFindings, BuildSoundPieces) {
  struct Case {
    const char* id;
    std::vector<std::pair<const char*, mark_base::SettingValue>> values;
  };
  const std::vector<Case> cases{
      // Score ticks computed onto the hypotenuse.
      {"set_square", {{"ANGLE", std::string("30")}}},
      {"set_square", {{"ANGLE", std::string("45")}, {"SIZE", 500.0}}},
      // The header band and the frame's dark areas leave the holes a rim.
      {"warning_sign", {{"HOLES", std::string("corners")}}},
      {"award_plate", {{"FRAME", 20.0}}},
      {"award_plate",
       {{"WIDTH", 424.0}, {"HEIGHT", 123.1}, {"CORNER", 31.2}, {"FRAME", 7.3}, {"FINISH", std::string("outline")},
        {"GROOVE", 1.3}}},
      // The mark clear of every rail slot.
      {"rack_shelf", {{"BRAND_W", 20.0}}},
      {"rack_shelf", {{"U", 8.0}, {"T", 12.0}}},
      {"rack_shelf", {{"BRAND_W", 120.0}, {"SUPPORTS", 3.0}}},
      // The logo gives way to the QR on the narrow stretch between the slots.
      {"tray", {{"MAKER_QR", std::string("qr_logo")}}},
      {"tray", {{"MAKER_QR", std::string("logo_qr")}}},
      // Strapping bands held to neighbouring rows by a deep bottom border
      // shared screw sites, drilled twice.
      {"skadis_panel",
       {{"WIDTH", 344.0}, {"HEIGHT", 526.0}, {"BORDER_BOTTOM", 88.3}, {"BORDER_TOP", 58.0},
        {"MOUNT_HOLES", std::string("strapping")}, {"STRAP_LINE_SPACING", 102.7}, {"STRAP_HOLE_SPACING", 51.9}}},
      // The logo on a narrow tray in thick stock keeps between the combs' slots.
      {"divider_tray",
       {{"T", 12.0}, {"SIZE", std::string("custom")}, {"L", 696.6}, {"W", 60.7}, {"H", 50.4}, {"DIVIDERS", 5.0},
        {"PITCH", 57.1}, {"MAKER_QR", std::string("logo_only")}, {"MAKER_MARK_ART", std::string("logo")}}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Product> product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*product));
    std::string where = c.id;
    for (const auto& [key, value] : c.values) {
      settings.set(key, value);
      where += std::string(" ") + key;
    }
    auto pieces = product->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << where << ": " << pieces.error().message;
    for (const CutListEntry& entry : *pieces) {
      EXPECT_EQ(testing::catalog_piece_fault(entry.geometry), "") << where << ", " << entry.geometry.name;
    }
  }
}

// The sentence judge on sentences of each kind it must catch, and on the
// near misses a maker's sentence holds; then the settings at which a dense
// sweep of every product's numbers (each pair at its ends, each number in
// eighths of its range) heard a formula's figure, a bound of 0 or a range
// turned round: each now says what the maker can change, in figures as the
// form shows them.
TEST(CatalogSentences, NumbersReadAsAMakerWritesThem) {
  struct Judged {
    const char* sentence;
    const char* fault;
  };
  const std::vector<Judged> judged{
      {"a 19.275 mm head at 9.192561784135634 runs off a 18.38512356827127 mm edge",
       "a number of four or more decimals"},
      {"3 dividers do not fit the 0 notches a 50 mm tray has at a 20 mm pitch: use at most 0 dividers", "a bound of 0"},
      {"The boards would stand only 0 mm high in 5 mm stock", "a bound of 0"},
      {"A 450 mm deck does not fit between the rails: give 0 or from 120 to 80.5 mm.", "an empty range"},
      {"use between 391.72 and 3.28 mm", "an empty range"},
      {"MOUNT_HOLE_D (2.0 mm) is narrower than the 3.175 mm TOOL", ""},
      {"BOTTOM_TEXT fits this plate only 0.85 mm tall", ""},
      {"write a number from 0 to 1 mm", ""},
      {"only 7 × 40 mm fans fit this panel, not 12", ""},
  };
  for (const Judged& j : judged) EXPECT_EQ(number_fault(j.sentence), j.fault) << j.sentence;

  struct Case {
    const char* id;
    const char* settings;  // as the sweep prints them
    const char* stock;     // kStocks' name
    const char* refusal;
  };
  const std::vector<Case> cases{
      {"jack_o_lantern", "SIDES=10 WIDTH=100", "12 mm stock",
       "A 100 mm pumpkin of 10 sides in 12 mm stock has walls too narrow for their feet: make it at least 103 mm "
       "wide, give it fewer sides or use thinner stock."},
      {"divider_tray", "SIZE=custom L=50", "12 mm stock",
       "A 50 mm tray in 12 mm stock leaves its combs no room for a divider's notch: make the tray longer or use "
       "thinner stock"},
      {"divider", "H=20", "the default stock",
       "A 20 mm box with 40 mm left clear above the boards leaves them no height at all in 5 mm stock: raise H or "
       "lower ABOVE."},
      {"rack_shelf_cantilever", "WIDTH=450", "the default stock",
       "A 450 mm deck does not fit between the rails: give WIDTH 0 for the widest, or from 100 to 431.2 mm."},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Product> product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    const Stock* stock = nullptr;
    for (const Stock& s : kStocks)
      if (s.name == std::string_view(c.stock)) stock = &s;
    ASSERT_NE(stock, nullptr) << c.stock;
    Settings settings = with_settings_text(default_settings(static_cast<const DefinedProduct&>(*product)), c.settings);
    for (const auto& [key, value] : stock->values) settings.set(key, value);
    const std::string where = std::string(c.id) + " (" + c.settings + ") on " + c.stock;
    auto pieces = product->cut_pieces(settings);
    ASSERT_FALSE(pieces.has_value()) << where;
    EXPECT_EQ(pieces.error().message, c.refusal) << where;
    EXPECT_EQ(number_fault(pieces.error().message), "") << where;
  }
}

// Random sets of the long sweep (scripts/catalog_sweep.sh 200) that built a
// piece the guard refused or refused in a library's words, as the sweep
// prints them: each now builds sound pieces or refuses in a maker's sentence.
TEST(CatalogSweepFindings, LongRunSetsBuildSoundOrRefuseClearly) {
  struct Case {
    const char* id;
    const char* settings;  // "KEY=value …" as the sweep prints a set
    std::size_t stock;     // index into kStocks
  };
  const std::vector<Case> cases{
      {"award_plate", "WIDTH=337.8 HEIGHT=118 CORNER=41.3 FRAME=18.6 HANGING=hole BADGE=play FINISH=outline GROOVE=0", 1},
      {"bookmark", "LENGTH=63.8 WIDTH=96.9 PATTERN=asanoha PATTERN_SIZE=9 PATTERN_LOOK=outline", 2},
      {"jack_o_lantern", "SIDES=9 WIDTH=106.8 H=351.8 FACE=ghost CHIMNEY=45.8 STEM_H=105.5", 2},
      {"rack_cable_manager", "STANDARD=10 U=7 FINGERS=0 BRAND_W=105.6 PITCH=40.4 REACH=149.7", 2},
      {"tray", "SIZE=custom L=52.7 W=493.4 H=346.1 MAKER_MARK=yes MAKER_QR=logo_qr MAKER_QR_EC=L "
               "MAKER_MARK_ART=lettermark SIZING=no", 3},
      {"tray", "SIZE=custom L=486.1 W=918.1 H=31.8 MAKER_MARK=no MAKER_QR=logo_only MAKER_QR_EC=Q "
               "MAKER_MARK_ART=logo SIZING=yes", 2},
      {"warning_sign", "WIDTH=119.9 HEIGHT=281.9 CORNER=44.8 BORDER=27 BAND=93.7 SIGNAL=warning SYMBOL=warning "
                       "CODE=p001 FINISH=solid GROOVE=1.6 MESSAGE_FINISH=same HOLES=corners", 1},
      {"warning_sign", "WIDTH=90.2 HEIGHT=419.7 CORNER=42.6 BORDER=18.8 BAND=111.4 SIGNAL=notice SYMBOL=iso "
                       "CODE=e003 FINISH=outline GROOVE=2.2 MESSAGE_FINISH=same HOLES=corners", 2},
      {"warning_sign", "WIDTH=94.7 HEIGHT=550.3 CORNER=45.6 BORDER=27.6 BAND=104.6 SIGNAL=danger SYMBOL=iso "
                       "CODE=m001 FINISH=solid GROOVE=2.1 MESSAGE_FINISH=solid HOLES=corners", 3},
      {"warning_sign", "WIDTH=66.1 HEIGHT=305.9 CORNER=17.3 BORDER=25.3 BAND=208.4 SIGNAL=warning SYMBOL=warning "
                       "CODE=p001 FINISH=outline GROOVE=2.6 MESSAGE_FINISH=solid HOLES=corners", 0},
      // The held-out sweep of seven stocks: the guard's refusals and an
      // internal message, each now the product's own sentence or a build.
      {"divider_tray", "H=15", 0},
      {"divider_tray", "SIZE=small H=15", 1},
      {"skadis_panel", "ALIGN=yes JOINT_GAP=5", 0},
      {"skadis_panel", "ALIGN=yes JOINS=ends JOINT_GAP=4.5", 2},
      {"divider_tray", "W=50", 2},
      {"lantern", "WIDTH=60", 2},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Product> product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    Settings settings = with_settings_text(default_settings(static_cast<const DefinedProduct&>(*product)), c.settings);
    for (const auto& [key, value] : kStocks[c.stock].values) settings.set(key, value);
    judge_build(*product, settings, std::string(c.id) + " (" + c.settings + ") on " + kStocks[c.stock].name, false);
  }
}

// Sets of the long sweep (scripts/catalog_sweep.sh) with a piece the nest
// cannot place on an empty board: cabinets, drawers and the pegboard panel at
// large sizes, keyed parts with more than one word among them, and pieces past
// the cut's room though inside the clamping border. Each builds, and the
// item's warning names every such piece and no other.
TEST(CatalogSweepFindings, PiecesTooLargeForTheBoardAreWarned) {
  struct Case {
    const char* id;
    const char* settings;  // "KEY=value …" as the sweep prints a set
    std::size_t stock;     // index into kStocks
  };
  const std::vector<Case> cases{
      {"cabinet", "W=1200", 0},
      {"cabinet", "W=706.6 D=747.3 H=2088.3 OPENINGS=8 FILL=shelves SLIDE=side SLIDE_LENGTH=585.9 SLIDE_SETBACK=24.7 "
                  "TOP=closed BACK_INSET=79.8 TABW=62.7", 0},
      {"cabinet", "W=912.2 D=722.2 H=925.4 OPENINGS=1 FILL=shelves SLIDE=roller SLIDE_LENGTH=380.8 "
                  "SLIDE_SETBACK=34.6 TOP=open BACK_INSET=96.7 TABW=53.7", 3},
      {"drawer", "W=1200", 1},
      {"drawer", "W=1194.8 D=262.8 H=400.5 RUNNERS=roller", 3},
      {"drawer", "W=615.1 D=591.8 H=451.2 RUNNERS=side", 0},
      {"drawer", "W=1037 D=590.7 H=305.2 RUNNERS=wood", 0},
      {"skadis_panel", "WIDTH=1200", 2},
      {"skadis_panel", "HEIGHT=1200", 0},
      {"skadis_panel", "WIDTH=742.2 HEIGHT=972.5 CORNER_R=19.5 BORDER_LEFT=56.9 BORDER_RIGHT=84.3 BORDER_BOTTOM=74.9 "
                       "BORDER_TOP=40.8 ALIGN=no JOINS=ends JOINT_GAP=0.1 MOUNT_HOLES=strapping MOUNT_HOLE_D=4 "
                       "MOUNT_PITCH=531.8 STRAP_LINE_SPACING=174.6 STRAP_HOLE_SPACING=321.2 STUD_SPACER=seam "
                       "STUD_ROWS=2 STUD_SPACING=1005.8", 0},
      {"skadis_panel", "WIDTH=1187.2 HEIGHT=124.2 CORNER_R=18.6 BORDER_LEFT=17.6 BORDER_RIGHT=20 BORDER_BOTTOM=5.8 "
                       "BORDER_TOP=54.3 ALIGN=no JOINS=ends JOINT_GAP=0.2 MOUNT_HOLES=spacers MOUNT_HOLE_D=5.6 "
                       "MOUNT_PITCH=478.5 STRAP_LINE_SPACING=856.5 STRAP_HOLE_SPACING=358.9 STUD_SPACER=seam "
                       "STUD_ROWS=17 STUD_SPACING=901.7", 0},
      {"qr_plate", "SHAPE=round W=587 H=36.5 EC_LEVEL=Q ENCODING=compact BOTTOM_LINE=payload TEXT_H=13.2", 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Product> product = catalog_product(c.id);
    ASSERT_NE(product, nullptr) << c.id;
    Settings settings = with_settings_text(default_settings(static_cast<const DefinedProduct&>(*product)), c.settings);
    for (const auto& [key, value] : kStocks[c.stock].values) settings.set(key, value);
    const std::string where = std::string(c.id) + " (" + c.settings + ") on " + kStocks[c.stock].name;
    EXPECT_TRUE(judge_build(*product, settings, where, false)) << where << " no longer builds";
    // Each set has its oversized piece, so that the case still shows the fault.
    auto pieces = product->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << where;
    EXPECT_FALSE(std::all_of(pieces->begin(), pieces->end(),
                             [](const CutListEntry& entry) { return fits_board(entry.geometry); }))
        << where;
  }
}

// The sweep's reading of a refusal: library forms and code names fail it,
// a maker's bound in millimetres and a setting as the form names it pass.
TEST(CatalogSweepFindings, ReadsAMakersSentence) {
  const std::vector<std::pair<const char*, bool>> cases{
      {"height must be > 0, got -2.938443680612185", false},
      {"minY (7.752000000000001) must be <= maxY (7.597999999999994)", false},
      {"quantity must be >= 1, got 0", false},
      {"the part's layout::grid is empty", false},
      {"the side_panel is too short for its slots", false},
      {"top edge feature at 155.300 mm (depth 10.950 mm) leaves no material: depth must be < 9.900 mm "
       "(height 21.900 mm less the 12.000 mm web)", true},
      {"\tMAKER_QR=logo_qr: the maker QR would engrave at 0.34 mm modules, under the 0.5 mm floor", true},
      {"A 25 mm border leaves no room inside a 66 mm sign: make the border narrower or the sign wider.", true},
      {"The part \"lid_top\" is too small", true},
  };
  for (const auto& [message, clear] : cases) EXPECT_EQ(reads_as_a_maker_sentence(message), clear) << message;
}

// The protractor marks the centre its degrees are read about, up from the
// middle of its baseline, at every radius.
TEST(CatalogScales, TheProtractorMarksItsCentre) {
  std::unique_ptr<Product> protractor = catalog_product("protractor");
  ASSERT_NE(protractor, nullptr);
  for (double radius : {40.0, 100.0, 300.0}) {
    Settings settings = default_settings(static_cast<const DefinedProduct&>(*protractor));
    settings.set("RADIUS", radius);
    auto pieces = protractor->cut_pieces(settings);
    ASSERT_TRUE(pieces.has_value()) << pieces.error().message;
    const PartGeometry& piece = pieces->front().geometry;
    const bool marked = std::any_of(piece.score_paths.begin(), piece.score_paths.end(), [](const geometry::Path& p) {
      return p.vertices.size() == 2 && p.vertices[0] == geometry::Point{0, 0} && p.vertices[1].x == 0 &&
             p.vertices[1].y > 2;
    });
    EXPECT_TRUE(marked) << radius;
  }
}

}  // namespace
}  // namespace kolvo::product
