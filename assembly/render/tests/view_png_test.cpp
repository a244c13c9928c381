/*
 * Checks the PNG encoder against readers that share none of its code. Pictures are built as
 * vectors of pixel words, encoded to bytes in memory, then decoded by libpng and compared pixel by
 * pixel. A drawn picture also has its header fields and chunk order read straight from the bytes,
 * and is written to a temporary folder for the pngcheck command, which must be installed for that
 * test to pass. The last test feeds sides and pixel counts that must be refused and checks the
 * error's kind and text.
 */
#include "assembly/render/view_png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace kolvo::assembly {
namespace view_png_test {

struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// libpng's own reader, as the independent check of the bytes written.
std::optional<Decoded> decode(const std::vector<std::uint8_t>& file) {
  // libpng's simplified reader needs the struct zeroed and its version set before the first call,
  // or it refuses to read.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format, so RGBA has to be set first: a 61 × 37 picture then
  // takes 61 × 37 × 4 = 9028 bytes.
  Decoded out{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int. Bytes 00 00 03 20 give 3 × 256 + 32 = 800.
std::uint32_t big_endian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The chunk types of a PNG file in order.
std::vector<std::string> chunk_types(const std::vector<std::uint8_t>& file) {
  std::vector<std::string> types;
  // Chunks start after the 8-byte signature, and each adds 12 bytes to its data for length, type
  // and checksum: IHDR with 13 bytes of data leads from 8 to 33. The bound keeps the reads of
  // length and type inside the file.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = big_endian(&file[at]);
    types.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
    at += 12 + length;
  }
  return types;
}

// The pixel count is not checked against the sides, so broken pictures can be built too.
ViewImage picture(std::uint64_t w, std::uint64_t h, std::vector<std::uint32_t> pixels) {
  return {std::move(pixels), w, h, 1.0};
}

void expect_round_trip(const ViewImage& image) {
  auto file = encode_view_png(image);
  ASSERT_TRUE(file) << file.error().text();
  auto back = decode(*file);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width, image.width);
  ASSERT_EQ(back->height, image.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t p = image.pixels[i];
    const std::uint8_t* q = &back->rgba[i * 4];
    // The word 0x40FF8000 must come back as 255, 128, 0, 64: alpha sits in the top byte of the
    // word but last in the file.
    ASSERT_EQ((std::vector<unsigned>{q[0], q[1], q[2], q[3]}),
              (std::vector<unsigned>{(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24}))
        << "pixel " << i;
  }
}

TEST(ViewPng, PixelWordsComeBackAsRedGreenBlueAlpha) {
  auto one = encode_view_png(picture(1, 1, {0xFF102030}));
  ASSERT_TRUE(one);
  auto back = decode(*one);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, (std::vector<std::uint8_t>{16, 32, 48, 255}));
  // A word of 0 is a transparent black pixel, colour not premultiplied.
  expect_round_trip(picture(3, 1, {0, 0x40FF8000, 0x01FFFFFF}));
  // The fixed seed repeats the same pixels on every run, and unequal sides would expose swapped
  // width and height.
  std::mt19937 random(7);
  std::vector<std::uint32_t> noise(61 * 37);
  for (auto& p : noise) p = static_cast<std::uint32_t>(random());
  expect_round_trip(picture(61, 37, noise));
}

TEST(ViewPng, AGuidePictureIsAPngThatPngcheckAccepts) {
  auto piece = std::make_shared<const part::PartGeometry>("shelf", geometry::Polygon::rect(0, 0, 120, 60).value(), 6);
  std::vector<part::PlacedPart> parts;
  for (int i = 0; i < 3; ++i) {
    part::Frame3 f;
    f.origin = {0, 0, 40.0 * i};
    parts.push_back({"shelf_" + std::to_string(i + 1), piece, f});
  }
  part::Frame3 side;  // a side standing at x = 0 behind the shelves
  // The axes stay right-handed, w = u × v, and the 86 mm side runs up z to the top shelf's upper
  // face at 80 + 6.
  side.u = {0, 0, 1};
  side.v = {0, 1, 0};
  side.w = {-1, 0, 0};
  parts.push_back({"side", std::make_shared<const part::PartGeometry>(
                               "side", geometry::Polygon::rect(0, 0, 86, 60).value(), 6), side});
  // The centre halves the 120 × 60 × 86 extent of the shelves and side.
  auto image = draw_view_image(parts, {1.2, -1, 0.9}, {{60, 30, 43}, 80, 800});
  ASSERT_TRUE(image) << image.error().text();
  auto file = encode_view_png(*image);
  ASSERT_TRUE(file) << file.error().text();

  // The signature's 8 bytes and the IHDR chunk's 25 must be there before the raw reads below.
  ASSERT_GE(file->size(), 33u);
  EXPECT_EQ(std::memcmp(file->data(), "\x89PNG\r\n\x1a\n", 8), 0);
  const std::uint8_t* ihdr = file->data() + 16;
  EXPECT_EQ(big_endian(ihdr), 800u);
  EXPECT_EQ(big_endian(ihdr + 4), 800u);
  EXPECT_EQ((std::vector<unsigned>{ihdr[8], ihdr[9], ihdr[10], ihdr[11], ihdr[12]}),
            (std::vector<unsigned>{8, 6, 0, 0, 0}));
  const auto types = chunk_types(*file);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
  for (std::size_t i = 1; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "IDAT") << i;
  expect_round_trip(*image);

  const test_support::TempFolder scratch;
  const std::string path = scratch.file("kolvo_view_shelves.png");
  {
    // The block closes the stream, so the whole file is on disk before pngcheck opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file->data()), static_cast<std::streamsize>(file->size()));
  }
  const test_support::CommandRun check = test_support::run_command("pngcheck -v " + test_support::shell_quoted(path) + " 2>&1");
  const std::string& report = check.output;
  EXPECT_EQ(check.status, 0) << report;
  EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
  EXPECT_NE(report.find("800 x 800 image, 32-bit RGB+alpha, non-interlaced"), std::string::npos) << report;
}

TEST(ViewPng, SidesTheFileCannotHoldAndBrokenPicturesFail) {
  constexpr std::uint64_t k32 = std::uint64_t{1} << 32;
  struct Case {
    ViewImage image;
    std::string message;  // empty: the codec's own, which must say what is wrong
    std::string mentions;
  };
  // The oversized pictures hold no pixels, and one also has a zero height, so the side limit must
  // be reported ahead of both other faults.
  const std::vector<Case> cases = {
      {picture(k32, 1, {}), std::string(kImageSideTooLong), ""},
      {picture(k32, 0, {}), std::string(kImageSideTooLong), ""},
      {picture(1, k32, {}), std::string(kImageSideTooLong), ""},
      {picture(0, 1, {}), "", "width is zero"},
      {picture(1, 0, {}), "", "height is zero"},
      {picture(2, 2, {1, 2, 3}), "the image holds 3 pixels, not 2 × 2", ""},
      {picture(2, 2, {1, 2, 3, 4, 5}), "the image holds 5 pixels, not 2 × 2", ""},
  };
  for (const Case& c : cases) {
    auto file = encode_view_png(c.image);
    ASSERT_FALSE(file) << c.image.width << " × " << c.image.height;
    EXPECT_EQ(file.error().kind, nest::NestErrorKind::Message);
    if (!c.message.empty()) {
      EXPECT_EQ(file.error().text(), c.message);
    }
    if (!c.mentions.empty()) {
      EXPECT_NE(file.error().text().find(c.mentions), std::string::npos) << file.error().text();
    }
  }
}

}  // namespace
}  // namespace kolvo::assembly
