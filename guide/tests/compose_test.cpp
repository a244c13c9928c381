// The guide's PDF from a hand-made document: what the cover, tables, notes and
// steps print, pictures shared by file name, and a missing picture refused.
// The files are read back with qpdf and the poppler tools.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/render/view_png.h"
#include "base/cancellation.h"
#include "guide/compose.h"
#include "guide/pdf/image.h"
#include "guide/pdf/page_model.h"
#include "guide/pdf/tests/pdf_tools.h"

namespace kolvo::guide {
namespace compose_test {

std::vector<std::uint8_t> square_png(std::uint32_t colour) {
  assembly::ViewImage image;
  image.width = 16;
  image.height = 16;
  image.pixels.assign(256, 0xFF000000u | colour);
  return assembly::encode_view_png(image).value();
}

std::shared_ptr<const GuidePdfImage> square_picture(std::uint32_t colour) {
  std::vector<GuidePdfImage> decoded;
  const std::vector<std::uint8_t> png = square_png(colour);
  decode_png_image(decoded, "square.png", std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))
      .value();
  return std::make_shared<const GuidePdfImage>(std::move(decoded.front()));
}

GuideView view(const std::string& file, const std::string& caption) {
  return GuideView{GuideViewKind::Pose, 0, file, caption, {}};
}

GuideDocument sample() {
  GuideDocument doc;
  doc.title_lead = "Assembling the";
  doc.product_name = "Test Box";
  doc.footer = "Order 7";
  doc.assembled_view = GuideView{GuideViewKind::Assembled, 0, "assembled.png", "The Test Box assembled", {}};
  doc.parts = {GuidePart{"long wall", "long_wall", "panel 1A", 2, 2}, GuidePart{"lid", "lid", std::nullopt, std::nullopt, 1}};
  doc.numbered_parts = true;
  doc.views = {view("parts.png", "The parts as cut")};
  doc.notes = "Sand first.\n   \nOil last.";
  GuideStep first{{{"Start with the lid.", GuideLineKind::Plain},
                   {"Turn over the lid: it goes in face down.", GuideLineKind::TurnOver},
                   {"Mind the grain.", GuideLineKind::Note}},
                  {view("start.png", "The first piece in place")},
                  1};
  GuideStep second{{{"Fit both long walls to the lid: tabs into slots.", GuideLineKind::Plain}},
                   {view("step-02-ready.png", "Step 2, lined up"), view("step-02.png", "Step 2"),
                    view("start.png", "The first piece in place"), view("step-02.png", "Step 2")},
                   2};
  doc.sections = {GuideSection{{first, second}, std::nullopt}};
  return doc;
}

GuideViewImages images_for(const GuideDocument& doc) {
  GuideViewImages images;
  std::uint32_t colour = 0x203040;
  for (const GuideView& v : doc.all_views()) {
    if (!images.find(v.file_name)) images.entries.emplace_back(v.file_name, square_picture(colour += 0x101010));
  }
  return images;
}

// The distinct image objects the pages draw, and how often they are drawn.
std::pair<std::size_t, std::size_t> image_objects(const std::filesystem::path& pdf) {
  const testing::CommandRun run = testing::run_command("pdfimages -list " + testing::shell_quoted(pdf.string()) + " 2>&1");
  EXPECT_EQ(run.status, 0);
  std::istringstream list(run.output);
  std::set<std::string> objects;
  std::size_t uses = 0;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    if (f.size() < 12 || f[2] != "image") continue;
    objects.insert(f[10]);
    ++uses;
  }
  return {objects.size(), uses};
}

TEST(ComposeGuide, TheStopEndsTheGuideBeforeItsFileIsWritten) {
  const GuideDocument doc = sample();
  const GuideViewImages images = images_for(doc);
  CancelToken stop;
  stop.cancel();
  auto stopped = run_with_token(&stop, [&] { return compose_guide_pdf(doc, images); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, kCancelledText);
  EXPECT_TRUE(compose_guide_pdf(doc, images));
}

TEST(ComposeGuide, PrintsTheCoverTablesNotesAndSteps) {
  const GuideDocument doc = sample();
  auto bytes = compose_guide_pdf(doc, images_for(doc));
  ASSERT_TRUE(bytes) << bytes.error().message;
  const std::filesystem::path pdf = testing::write_file("compose_sample.pdf", *bytes);
  EXPECT_EQ(testing::check_and_render(pdf), 4);  // cover, tables and overview, steps (two pages)
  const std::string text = testing::pdf_text(pdf);
  for (const char* words :
       {"Assembling the", "Test Box", "Order 7", "Parts", "No.", "Cut from", "panel 1A", "\u2013", "Notes",
        "Sand first.", "Oil last.", "Step 1", "Turn over", "Note.", "Mind the grain.", "Step 2, lined up"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
  EXPECT_EQ(text.find("Hardware"), std::string::npos);
  // Five distinct pictures, each one image object however often it is shown.
  EXPECT_EQ(image_objects(pdf), (std::pair<std::size_t, std::size_t>{5, 7}));
  testing::remove_renders(pdf);
}

// A job's guide names its item and how many to build on the cover, and its
// parts table counts the parts of every copy, as its panels are theirs.
TEST(ComposeGuide, TheCoverNamesTheItemAndTheTableCountsEveryCopy) {
  GuideDocument doc = sample();
  doc.item_line = "Item 4 \u00d73";
  doc.copies = 3;
  auto bytes = compose_guide_pdf(doc, images_for(doc));
  ASSERT_TRUE(bytes) << bytes.error().message;
  const std::filesystem::path pdf = testing::write_file("compose_copies.pdf", *bytes);
  testing::check_and_render(pdf);
  const std::string text = testing::pdf_text(pdf);
  const std::size_t title = text.find("Test Box");
  ASSERT_NE(title, std::string::npos) << text;
  EXPECT_NE(text.find("Item 4 \u00d73", title), std::string::npos) << text;
  // The text reads the table by columns: two long walls and one lid a copy.
  EXPECT_NE(text.find("Count for 3\n6\n3\n"), std::string::npos) << text;
  testing::remove_renders(pdf);
}

// A part cut from many panels of a named stock: the "Cut from" column wraps
// inside the margins, every panel still named, and the rows below it stand
// clear of it.
TEST(ComposeGuide, ALongCutFromListWrapsInsideTheMargins) {
  GuideDocument doc = sample();
  std::string panels;
  for (int n = 1; n <= 9; ++n) panels += (n > 1 ? ", panel " : "panel ") + std::to_string(n) + " (Birch plywood 6 mm)";
  doc.parts[0].panel = panels;
  doc.parts.push_back(GuidePart{"divider with a rather long name", "divider", panels, 3, 4});
  auto bytes = compose_guide_pdf(doc, images_for(doc));
  ASSERT_TRUE(bytes) << bytes.error().message;
  const std::filesystem::path pdf = testing::write_file("compose_long_cut_from.pdf", *bytes);
  testing::check_and_render(pdf);
  EXPECT_EQ(testing::words_outside_margins(pdf, MARGIN, PAGE_WIDTH), std::vector<std::string>{});
  const std::string text = testing::pdf_text(pdf);
  for (int n = 1; n <= 9; ++n) EXPECT_NE(text.find("panel " + std::to_string(n) + " "), std::string::npos) << n;
  testing::remove_renders(pdf);
}

TEST(ComposeGuide, HardwareAndPlainPartsTables) {
  GuideDocument doc = sample();
  doc.hardware = {GuideHardware{"M4 screws", 8}};
  doc.numbered_parts = false;
  doc.parts[0].panel.reset();
  doc.notes.reset();
  doc.assembled_view.reset();
  auto bytes = compose_guide_pdf(doc, images_for(doc));
  ASSERT_TRUE(bytes) << bytes.error().message;
  const std::filesystem::path pdf = testing::write_file("compose_hardware.pdf", *bytes);
  testing::check_and_render(pdf);
  const std::string text = testing::pdf_text(pdf);
  for (const char* words : {"Hardware", "Item", "M4 screws", "8"}) EXPECT_NE(text.find(words), std::string::npos);
  for (const char* words : {"No.", "Cut from", "Notes"}) EXPECT_EQ(text.find(words), std::string::npos) << words;
  testing::remove_renders(pdf);
}

TEST(ComposeGuide, AMissingPictureFailsTheWholeGuide) {
  const GuideDocument doc = sample();
  GuideViewImages images = images_for(doc);
  std::erase_if(images.entries, [](const auto& entry) { return entry.first == "step-02.png"; });
  auto bytes = compose_guide_pdf(doc, images);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message, "no picture step-02.png");
}

// A picture drawn in this process goes to the PDF without a PNG file between:
// its planes must be those the PNG of the same pixels decodes to, byte for
// byte, transparent and half-transparent pixels included.
TEST(ComposeGuide, DrawnPixelsEmbedAsTheirPngDecodes) {
  assembly::ViewImage image;
  image.width = 37;
  image.height = 23;
  std::uint32_t state = 12345;
  for (std::size_t k = 0; k < image.width * image.height; ++k) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t alpha = (k % 3 == 0) ? 0u : (k % 3 == 1 ? 0xFFu : (state >> 24));
    image.pixels.push_back((alpha << 24) | (state & 0xFFFFFFu));
  }
  const GuidePdfImage direct = pdf_image_of_pixels(image.pixels.data(), 37, 23);
  for (const assembly::PngPacking packing : {assembly::PngPacking::Compressed, assembly::PngPacking::Quick}) {
    const std::vector<std::uint8_t> png = assembly::encode_view_png(image, packing).value();
    std::vector<GuidePdfImage> decoded;
    ASSERT_TRUE(decode_png_image(decoded, "p.png",
                                 std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
    EXPECT_EQ(decoded[0].width, direct.width);
    EXPECT_EQ(decoded[0].height, direct.height);
    EXPECT_EQ(decoded[0].grey, direct.grey);
    EXPECT_EQ(decoded[0].samples, direct.samples);
    EXPECT_EQ(decoded[0].alpha, direct.alpha);
  }
}

}  // namespace compose_test
}  // namespace kolvo::guide
