// Every catalog product's assembly guide at its defaults, from the document
// to the PDF: qpdf accepts the file, the pages with pictures carry ink, and
// the text shows every step number once, in order. The products that do not
// yet assemble are listed with what they say, so that a mended one is noticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <cctype>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/assembled_view.h"
#include "guide/builder.h"
#include "guide/compose.h"
#include "guide/page_views.h"
#include "assembly/guide_view_parts.h"
#include "guide/pdf/tests/pdf_tools.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "part/placed_part.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::guide {
namespace catalog_guide_test {

using testing::run_command;

// Products whose guide fails today, each for a fault of its product text or
// its mates outside the guide, and the start of what each says. The stud
// spacers are printed, not cut: the pegboard run's installation guide covers
// them.
const std::map<std::string, std::string> kKnownFailures = {
    {"skadis_stud_spacers", "Skadis Stud Spacers has no parts to cut from sheet stock."},
};

struct PictureBox {
  int page = 0;
  double x = 0, y = 0, width = 0, height = 0;  // points, y up
};

// "a 0 0 d e f cm" with every number made of digits, '-' and '.': the
// matrix that places a picture, read as its box.
std::optional<PictureBox> placement(const std::string& line, int page) {
  if (!line.ends_with(" cm")) return std::nullopt;
  std::vector<std::string> words;
  for (std::size_t start = 0;;) {
    const std::size_t space = line.find(' ', start);
    words.push_back(line.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  const auto number = [](const std::string& word) {
    return !word.empty() && word.find_first_not_of("-0123456789.") == std::string::npos;
  };
  if (words.size() != 7 || words[1] != "0" || words[2] != "0" || !number(words[0]) || !number(words[3]) ||
      !number(words[4]) || !number(words[5])) {
    return std::nullopt;
  }
  return PictureBox{page, std::stod(words[4]), std::stod(words[5]), std::stod(words[0]), std::stod(words[3])};
}

// Where the pictures are drawn, read from qpdf's plain form of the file. The
// plain form holds the pictures' bytes uncompressed, so each line is looked
// at by its ends before anything else.
std::vector<PictureBox> picture_boxes(const std::filesystem::path& pdf) {
  const std::string plain = pdf.string() + ".qdf";
  EXPECT_EQ(run_command("qpdf --qdf --object-streams=disable " + testing::shell_quoted(pdf.string()) + " " +
                        testing::shell_quoted(plain) + " 2>&1")
                .status,
            0);
  std::ifstream in(plain, std::ios::binary);
  std::vector<PictureBox> boxes;
  const std::string page_mark = "%% Contents for page ";
  int page = 0;
  std::string line;
  std::optional<PictureBox> pending;
  while (std::getline(in, line)) {
    if (line.starts_with(page_mark) && line.size() > page_mark.size() &&
        std::isdigit(static_cast<unsigned char>(line[page_mark.size()]))) {
      page = std::stoi(line.substr(page_mark.size()));
    } else if (auto box = placement(line, page)) {
      pending = box;
    } else if (pending && line.starts_with("/Im") && line.ends_with(" Do")) {
      boxes.push_back(*pending);
      pending.reset();
    } else {
      pending.reset();
    }
  }
  std::filesystem::remove(plain);
  return boxes;
}

// A page rendered in grey at 36 dpi: half a pixel a point.
struct GreyPage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};
constexpr double kPixelsPerPoint = 0.5;

GreyPage render_grey(const std::filesystem::path& pdf, int page) {
  const std::string prefix = pdf.string() + ".grey";
  EXPECT_EQ(run_command("pdftoppm -r 36 -gray -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " " + testing::shell_quoted(pdf.string()) + " " + testing::shell_quoted(prefix) + " 2>&1")
                .status,
            0);
  std::ifstream in(prefix + ".pgm", std::ios::binary);
  GreyPage out;
  std::string magic;
  int most = 0;
  in >> magic >> out.width >> out.height >> most;
  in.get();
  if (magic != "P5" || out.width <= 0 || out.height <= 0) return {};
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  in.read(reinterpret_cast<char*>(out.pixels.data()), static_cast<std::streamsize>(out.pixels.size()));
  std::filesystem::remove(prefix + ".pgm");
  return out;
}

// The share of the picture's pixels on the rendered page darker than near-white.
double ink_share(const GreyPage& page, const PictureBox& box) {
  const auto px = [](double v) { return static_cast<int>(std::lround(v * kPixelsPerPoint)); };
  const int x0 = std::clamp(px(box.x), 0, page.width);
  const int x1 = std::clamp(px(box.x + box.width), 0, page.width);
  const int y0 = std::clamp(page.height - px(box.y + box.height), 0, page.height);
  const int y1 = std::clamp(page.height - px(box.y), 0, page.height);
  std::size_t dark = 0;
  std::size_t all = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      ++all;
      dark += page.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width) +
                          static_cast<std::size_t>(x)] < 245
                  ? 1
                  : 0;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(dark) / static_cast<double>(all);
}

product::DefinedProduct fitting_plate() {
  auto root = definition::parse_toml(R"(id = "fitted_plate"
title = "Fitted Plate"
category = "misc"
stock = ["T", "TOOL"]

[params.T]
stock = true

[parts.plate]
outline = { rectangle = [120, 80] }

[fitting]
hardware = [{ name = "M4 screws", count = 4 }]
steps = [{ text = "Drill the wall." }, { text = "Screw the plate to the wall." }]
)");
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  auto product = product::DefinedProduct::from_definition(std::move(definition).value());
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

std::uint64_t step_count(const GuideDocument& doc) {
  std::uint64_t n = 0;
  for (const GuideSection& section : doc.sections) n += section.steps.size();
  return n;
}

// Checks the written guide as a reader's tools see it.
void check_guide_pdf(const std::string& id, const GuideDocument& doc, const std::string& bytes) {
  const std::filesystem::path pdf = testing::write_file(id + ".pdf", bytes);
  const int pages = testing::check_and_render(pdf);
  EXPECT_GE(pages, 2);
  const std::vector<PictureBox> boxes = picture_boxes(pdf);
  EXPECT_EQ(boxes.size(), doc.all_views().size());
  std::map<int, GreyPage> rendered;
  for (const PictureBox& box : boxes) {
    if (!rendered.contains(box.page)) rendered.emplace(box.page, render_grey(pdf, box.page));
    // An empty picture inks nothing; a slender item full of windows, drawn
    // small beside a panel lifted over it (the lantern), inks a little over 4 %.
    EXPECT_GT(ink_share(rendered[box.page], box), 0.03) << "the picture at " << box.x << ", " << box.y << " on page " << box.page;
  }

  // Headings and the captions of pictures that start a unit read "Step {n}"
  // alone; runs of one number fold, and what is left counts 1 to the last.
  std::istringstream text(testing::pdf_text(pdf));
  const std::regex heading("^Step ([0-9]+)$");
  std::vector<std::uint64_t> numbers;
  std::string line;
  while (std::getline(text, line)) {
    std::smatch m;
    if (!line.empty() && line.front() == '\f') line.erase(0, 1);
    if (!std::regex_match(line, m, heading)) continue;
    const std::uint64_t n = std::stoull(m[1]);
    if (numbers.empty() || numbers.back() != n) numbers.push_back(n);
  }
  std::vector<std::uint64_t> expected(step_count(doc));
  for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = k + 1;
  EXPECT_EQ(numbers, expected);
  if (const char* keep = std::getenv("KOLVO_GUIDES")) {
    std::filesystem::copy_file(pdf, std::filesystem::path(keep) / (id + ".pdf"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  testing::remove_renders(pdf);
}

// The ids of the compiled-in catalog, the ones not run left out.
std::vector<std::string> catalog_ids() {
  std::vector<std::string> ids;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    if (!pack) continue;
    for (const auto& source : pack->products()) {
      const std::string id(source->instantiate()->id());
      ids.push_back(id);
    }
  }
  return ids;
}

class CatalogGuide : public ::testing::TestWithParam<std::string> {};

// Each product is its own test, so that the catalog runs in parallel.
TEST_P(CatalogGuide, WritesAGuideReadersAcceptOrFailsAsKnown) {
  product::install_product_services();
  assembly::install_assembly_services();
  const std::string& id = GetParam();
  std::unique_ptr<product::Product> item = product::catalog::catalog_product(id);
  ASSERT_NE(item, nullptr);
  const auto& defined = static_cast<const product::DefinedProduct&>(*item);
  const mark_base::Settings settings = product::catalog::default_settings(defined);
  GuideContext context;
  context.order_label = "7";
  auto doc = build_guide_document(*item, settings, context);
  const auto known = kKnownFailures.find(id);
  if (known != kKnownFailures.end()) {
    // A known fault that is mended is noticed, so that its entry goes.
    ASSERT_FALSE(doc) << id << (doc && *doc ? " writes its guide now" : " gets no guide now")
                      << ": drop it from the known failures";
    EXPECT_TRUE(doc.error().message.starts_with(known->second)) << doc.error().message;
    return;
  }
  ASSERT_TRUE(doc) << doc.error().message;
  if (!*doc) {
    // No guide: no exploded view (a single piece, or no assembled placement)
    // and no fitting texts.
    auto exploded = assembly::guide_view_parts(*item, settings);
    ASSERT_TRUE(exploded) << exploded.error().message;
    EXPECT_FALSE(*exploded);
    return;
  }
  EXPECT_EQ((*doc)->title_lead, "Assembling the");
  EXPECT_GE(step_count(**doc), 2u);
  // Every row of the Parts table names a part no other row names (with its
  // number, where parts are numbered).
  std::set<std::vector<std::string>> rows;
  const std::vector<std::vector<std::string>> table = parts_table(**doc);
  for (std::size_t r = 1; r < table.size(); ++r) {
    std::vector<std::string> key{table[r][0]};
    if ((*doc)->numbered_parts && table[r].size() > 2) key.push_back(table[r][2]);
    EXPECT_TRUE(rows.insert(key).second) << id << ": the Parts table lists " << table[r][0] << " twice";
  }
  // Two different pictures of one step never share a caption.
  for (const GuideSection& section : (*doc)->sections)
    for (const GuideStep& step : section.steps) {
      std::map<std::string, std::string> files;
      for (const GuideView& view : step.views) {
        const auto [at, added] = files.try_emplace(view.caption, view.file_name);
        EXPECT_TRUE(added || at->second == view.file_name)
            << id << ", step " << step.number << ": two pictures captioned " << view.caption;
      }
    }
  auto images = render_guide_views(**doc);
  ASSERT_TRUE(images) << images.error().message;
  auto bytes = compose_guide_pdf(**doc, *images);
  ASSERT_TRUE(bytes) << bytes.error().message;
  check_guide_pdf(id, **doc, *bytes);
}

INSTANTIATE_TEST_SUITE_P(Catalog, CatalogGuide, ::testing::ValuesIn(catalog_ids()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The divider grid stands in its box on its boards' edges: every board's
// faces look sideways, and the grid is wider and deeper than it is tall.
TEST(CatalogAssembly, TheDividerStandsOnTheEdgesOfItsBoards) {
  product::install_product_services();
  assembly::install_assembly_services();
  std::unique_ptr<product::Product> item = product::catalog::catalog_product("divider");
  ASSERT_NE(item, nullptr);
  const mark_base::Settings settings =
      product::catalog::default_settings(static_cast<const product::DefinedProduct&>(*item));
  const auto placed = item->assembly(settings);
  ASSERT_TRUE(placed) << placed.error().message;
  ASSERT_TRUE(*placed);
  std::vector<part::PlacedPart> parts;
  for (const auto& part : **placed) {
    EXPECT_NEAR(part->frame.w[2], 0.0, 1e-9) << part->name << " lies flat";
    parts.push_back(*part);
  }
  const part::Bounds3 box = part::placed_parts_bounds(parts);
  const double tall = box.max[2] - box.min[2];
  EXPECT_GT(box.max[0] - box.min[0], tall);
  EXPECT_GT(box.max[1] - box.min[1], tall);
}

// No catalog product is fitted without a plan yet: a plate with fitting texts
// and hardware stands in for one.
TEST(FittingGuide, WritesAGuideReadersAccept) {
  product::install_product_services();
  assembly::install_assembly_services();
  const product::DefinedProduct plate = fitting_plate();
  mark_base::Settings settings = product::catalog::default_settings(plate);
  settings.set("T", 6.0);
  settings.set("TOOL", 3.175);
  auto doc = build_guide_document(plate, settings, GuideContext{});
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_TRUE(*doc);
  EXPECT_EQ((*doc)->title_lead, "Fitting the");
  ASSERT_TRUE((*doc)->assembled_view);
  auto images = render_guide_views(**doc);
  ASSERT_TRUE(images) << images.error().message;
  auto bytes = compose_guide_pdf(**doc, *images);
  ASSERT_TRUE(bytes) << bytes.error().message;
  check_guide_pdf("fitting_plate", **doc, *bytes);
  const std::string text = testing::pdf_text(testing::write_file("fitting_plate_text.pdf", *bytes));
  for (const char* words : {"Fitting the", "Hardware", "M4 screws", "Screw the plate to the wall."}) {
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
}

}  // namespace catalog_guide_test
}  // namespace kolvo::guide
