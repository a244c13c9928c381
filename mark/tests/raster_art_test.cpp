#include "mark/raster_art.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "mark/base64.h"
#include "mark/decal_art.h"
#include "mark/memo_cache.h"
#include "mark/tests/openssl_base64.h"
#include "tests/support/png_text_chunks.h"
#include "tests/support/ramp_png.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::mark {
namespace raster_art_test {

using test::openssl_base64;

// ---------------------------------------------------------------- fixtures

// A PNG written by libpng itself from raw rows (packed as the colour type and
// bit depth say; 16-bit samples big-endian).
struct PngFixture {
  png_uint_32 width = 1;
  png_uint_32 height = 1;
  int colour_type = PNG_COLOR_TYPE_GRAY;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> palette_alpha;             // tRNS of a palette image
  std::optional<png_color_16> transparent_colour;  // tRNS of a grey or RGB image
  std::vector<std::vector<png_byte>> rows;
};

void append_png(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

std::string write_png(const PngFixture& fixture) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, append_png, nullptr);
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bit_depth, fixture.colour_type,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!fixture.palette.empty()) {
    png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
  }
  if (!fixture.palette_alpha.empty()) {
    png_set_tRNS(png, info, fixture.palette_alpha.data(), static_cast<int>(fixture.palette_alpha.size()), nullptr);
  }
  if (fixture.transparent_colour) {
    png_color_16 colour = *fixture.transparent_colour;
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (const auto& row : fixture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit grey image of the given darkness per pixel (row by row).
std::string grey_png(png_uint_32 width, png_uint_32 height, const std::vector<double>& darkness) {
  PngFixture fixture;
  fixture.width = width;
  fixture.height = height;
  for (png_uint_32 y = 0; y < height; ++y) {
    std::vector<png_byte> row;
    for (png_uint_32 x = 0; x < width; ++x) {
      row.push_back(static_cast<png_byte>(std::lround(255.0 * (1.0 - darkness[y * width + x]))));
    }
    fixture.rows.push_back(row);
  }
  return write_png(fixture);
}

// A PNG made of a signature, a hand-written IHDR and a scrap of image data:
// enough for a decoder to read the header, not to decode a frame.
std::string png_header_only(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                            std::uint8_t colour_type) {
  auto be32 = [](std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  auto chunk = [&](std::string& s, std::string_view type, const std::string& data) {
    be32(s, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    s += body;
    be32(s, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                             static_cast<uInt>(body.size()))));
  };
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  be32(ihdr, width);
  be32(ihdr, height);
  ihdr += std::string{static_cast<char>(bit_depth), static_cast<char>(colour_type), 0, 0, 0};
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  chunk(out, "IEND", "");
  return out;
}

std::string data_uri(const std::string& png) { return std::string(kPngDataUriPrefix) + openssl_base64(png); }

// Darkness from 0 to 1 held as its nearest byte.
std::uint8_t darkness_byte(double darkness) { return static_cast<std::uint8_t>(std::lround(255.0 * darkness)); }

DarknessGrid uniform_grid(std::uint32_t width, std::uint32_t height, double darkness) {
  return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, darkness_byte(darkness))};
}

using test_support::peak_resident_kib;
using test_support::ramp_png;
using test_support::reset_peak_resident;
using test_support::resident_kib;

// A scratch file in a folder of its own, removed with it at the end of the test.
class ScratchFile {
 public:
  explicit ScratchFile(std::string_view name) : path_(folder_.file(name)) {}
  void write(const std::string& bytes) const { test_support::write_whole_file(path_, bytes); }
  std::string path() const { return path_; }

 private:
  test_support::TempFolder folder_;
  std::string path_;
};

// ---------------------------------------------------------------- Base64

TEST(Base64Decode, TableOfTexts) {
  struct Case {
    std::string_view text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"QUJD", "ABC"},       {"QUI=", "AB"},        {"QUI", "AB"},          {"QQ==", "A"},
      {"QQ", "A"},           {"", ""},              {"=", ""},              {"==", ""},
      {"QUJD=", "ABC"},      {"QUJDR", std::nullopt}, {"QUI===", std::nullopt}, {"===", std::nullopt},
      {"QU I=", std::nullopt}, {"QUJD\n", std::nullopt}, {"QU=I", std::nullopt}, {"QUJ-", std::nullopt},
      {"+/+/", std::string("\xfb\xff\xbf", 3)},
      // Leftover bits are dropped, not checked: "QR" carries bits past the byte.
      {"QR", "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
}

TEST(Base64, ReadsBackAnIndependentEncoderAndWritesWhatItWrites) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length < 80; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    std::string text = openssl_base64(bytes);
    EXPECT_EQ(base64_decode(text), bytes) << length;
    // The encoder beside the decoder writes what OpenSSL writes.
    EXPECT_EQ(base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), text)
        << length;
    while (!text.empty() && text.back() == '=') text.pop_back();
    EXPECT_EQ(base64_decode(text), bytes) << length;
  }
}

// ---------------------------------------------------------------- decoding

// The pixels an image would decode come from its header alone: a frame far
// past any decode bound is still read in moments; what is no PNG is 0.
TEST(RasterImagePixels, ReadsTheHeaderOnly) {
  const std::string small = ramp_png(16);
  ScratchFile file("header.png");
  file.write(small);
  EXPECT_EQ(raster_image_pixels(data_uri(small)), 256u);
  EXPECT_EQ(raster_image_pixels(file.path()), 256u);
  EXPECT_EQ(raster_image_pixels(data_uri(png_header_only(100000, 70000, 8, 0))), 7'000'000'000u);
  EXPECT_EQ(raster_image_pixels(data_uri("GIF89a and more bytes than a header")), 0u);
  EXPECT_EQ(raster_image_pixels(std::string(kPngDataUriPrefix) + "%%%"), 0u);
  EXPECT_EQ(raster_image_pixels(file.path() + ".missing"), 0u);
}

TEST(DecodeDarknessGrid, ExpandsEveryLayoutToDarkness) {
  struct Case {
    const char* name;
    PngFixture fixture;
    std::vector<double> darkness;
  };
  PngFixture palette;  // black, white, and black made fully transparent by tRNS
  palette.width = 3;
  palette.colour_type = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}};
  palette.palette_alpha = {255, 255, 0};
  palette.rows = {{0, 1, 2}};

  PngFixture one_bit;  // 1 = white
  one_bit.width = 8;
  one_bit.bit_depth = 1;
  one_bit.rows = {{0b10100000}};

  PngFixture rgba16;  // the high byte counts: 0x00FF reads as 0, not as 1/255
  rgba16.width = 3;
  rgba16.colour_type = PNG_COLOR_TYPE_RGBA;
  rgba16.bit_depth = 16;
  rgba16.rows = {{0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF,    //
                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,    //
                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF}};  // alpha high byte 128

  PngFixture rgb;
  rgb.width = 2;
  rgb.colour_type = PNG_COLOR_TYPE_RGB;
  rgb.rows = {{255, 0, 0, 0, 0, 255}};

  PngFixture grey_alpha;
  grey_alpha.width = 2;
  grey_alpha.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
  grey_alpha.rows = {{0, 128, 51, 255}};

  PngFixture grey_key;  // grey 0 is the transparent colour
  grey_key.width = 2;
  grey_key.transparent_colour = png_color_16{0, 0, 0, 0, 0};
  grey_key.rows = {{0, 1}};

  const Case cases[] = {
      {"palette with tRNS", palette, {1.0, 0.0, 0.0}},
      {"1-bit grey", one_bit, {0, 1, 0, 1, 1, 1, 1, 1}},
      {"16-bit RGBA", rgba16, {1.0, 0.0, 128.0 / 255.0}},
      {"RGB", rgb, {1.0 - 0.299, 1.0 - 0.114}},
      {"grey and alpha", grey_alpha, {128.0 / 255.0, 1.0 - 51.0 / 255.0}},
      {"grey with a transparent key", grey_key, {0.0, 1.0 - 1.0 / 255.0}},
  };
  for (const auto& c : cases) {
    auto grid = decode_darkness_grid(write_png(c.fixture));
    ASSERT_TRUE(grid.has_value()) << c.name << ": " << grid.error().message;
    EXPECT_EQ(grid->width, c.fixture.width) << c.name;
    EXPECT_EQ(grid->height, 1u) << c.name;
    ASSERT_EQ(grid->darkness.size(), c.darkness.size()) << c.name;
    for (std::size_t i = 0; i < c.darkness.size(); ++i) {
      // One byte a pixel: within half a step of the exact darkness.
      EXPECT_NEAR(grid->at(i), c.darkness[i], 0.5 / 255.0 + 1e-12) << c.name << " pixel " << i;
    }
  }
}

TEST(DecodeDarknessGrid, InterlacedFramesDecodeLikePlainOnes) {
  PngFixture plain;
  plain.width = 7;
  plain.height = 5;
  for (png_uint_32 y = 0; y < plain.height; ++y) {
    std::vector<png_byte> row;
    for (png_uint_32 x = 0; x < plain.width; ++x) row.push_back(static_cast<png_byte>(37 * x + 11 * y));
    plain.rows.push_back(row);
  }
  PngFixture interlaced = plain;
  interlaced.interlaced = true;
  auto a = decode_darkness_grid(write_png(plain));
  auto b = decode_darkness_grid(write_png(interlaced));
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(a->darkness, b->darkness);
  EXPECT_DOUBLE_EQ(b->at(2 * 7 + 3), 1.0 - (37 * 3 + 11 * 2) / 255.0);  // row 2 from the top
}

TEST(DecodeDarknessGrid, RefusesBrokenAndOversizedImagesWithSentences) {
  const std::string good = grey_png(4, 4, std::vector<double>(16, 0.5));
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // exact, or empty: only the prefix is checked
  };
  const Case cases[] = {
      {"no PNG at all", "hello", ""},
      {"empty", "", ""},
      {"cut inside the image data", good.substr(0, good.size() - 20), ""},
      // 60000 × 60000 RGBA asks for 14.4 GB: refused from the header alone.
      {"huge header", png_header_only(60000, 60000, 8, 6), "not a PNG image: too large"},
      // 16-bit samples are stripped first, so the limit counts 8-bit samples.
      {"just over the limit", png_header_only(8193, 8192, 8, 0), "not a PNG image: too large"},
      {"past the side limit", png_header_only(2'000'000, 1, 8, 0), ""},
  };
  for (const auto& c : cases) {
    auto grid = decode_darkness_grid(c.bytes);
    ASSERT_FALSE(grid.has_value()) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(grid.error().message.starts_with("not a PNG image: ")) << c.name << ": " << grid.error().message;
      EXPECT_GT(grid.error().message.size(), std::string_view("not a PNG image: ").size()) << c.name;
    } else {
      EXPECT_EQ(grid.error().message, c.message) << c.name;
    }
  }
}

// ---------------------------------------------------------------- pitch and fitting

TEST(ResolveRasterPitch, MachineDefaultsAndTheSmallestPitch) {
  struct Case {
    double pitch;
    double cut;
    bool laser;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, 0.18, true, 0.18 / 0.9},  {0.0, 3.0, false, 6.0},         {0.1, 0.18, true, 0.18 / 0.9},
      {0.5, 0.18, true, 0.5},         {nan, 0.18, true, 0.18 / 0.9},  {inf, 0.18, true, 0.18 / 0.9},
      {1e-10, 3.0, false, 6.0},       {0.0, 0.0, true, 1e-9 / 0.9},   {0.0, -1.0, false, 1e-9 / 0.9},
      {4.0, 1.8, false, 4.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_raster_pitch(c.pitch, c.cut, c.laser), c.expected) << c.pitch << " " << c.cut << " " << c.laser;
  }
}

TEST(RasterArtFromGrid, FitsTheImageAndCentresTheCells) {
  // 100 × 50 px in a 40 × 40 box: 40 × 20 mm, 40 columns and 20 rows at 1 mm.
  auto art = raster_art_from_grid(uniform_grid(100, 50, 1.0), 40, 40, 1.0, 0.1, true);
  ASSERT_TRUE(art.has_value()) << art.error().message;
  EXPECT_EQ(art->bounds(), (geometry::Rect{-20, -10, 20, 10}));
  ASSERT_EQ(art->geometry().areas.size(), 800u);
  EXPECT_FALSE(art->fits_curves());
  // Row by row from the top, left to right, every dot 0.9 pitch across.
  const auto& first = art->geometry().areas.front();
  EXPECT_NEAR(first.bounds().min_x, -20.0 + 0.05, 1e-12);
  EXPECT_NEAR(first.bounds().max_y, 10.0 - 0.05, 1e-12);
  EXPECT_NEAR(first.bounds().max_x - first.bounds().min_x, 0.9, 1e-12);
  const auto& second = art->geometry().areas[1];
  EXPECT_NEAR(second.bounds().min_x - first.bounds().min_x, 1.0, 1e-12);
  EXPECT_NEAR(art->geometry().areas.back().bounds().min_y, -10.0 + 0.05, 1e-12);
  EXPECT_EQ(art->geometry().area_tokens, std::vector<std::int32_t>(800, -1));

  // Cells that do not fill the image are centred: 40 / 1.5 = 26 columns, 13 rows.
  auto offset = raster_art_from_grid(uniform_grid(100, 50, 1.0), 40, 40, 1.5, 0.1, true);
  ASSERT_TRUE(offset.has_value());
  ASSERT_EQ(offset->geometry().areas.size(), 26u * 13u);
  const double offx = (40.0 - 26 * 1.5) / 2.0;
  EXPECT_NEAR(offset->geometry().areas.front().bounds().min_x, -20.0 + offx + 0.075, 1e-12);
}

TEST(RasterArtFromGrid, EachCellTakesThePixelsUnderIt) {
  // 10 × 10 px in 100 × 100 mm at 1 mm: one black pixel (row 2, column 7)
  // covers exactly the cells of rows 20-29 and columns 70-79.
  DarknessGrid grid = uniform_grid(10, 10, 0.0);
  grid.darkness[2 * 10 + 7] = 255;
  auto art = raster_art_from_grid(grid, 100, 100, 1.0, 0.0, false);
  ASSERT_TRUE(art.has_value());
  ASSERT_EQ(art->geometry().areas.size(), 100u);
  for (const auto& dot : art->geometry().areas) {
    EXPECT_GE(dot.bounds().min_x, 20.0);  // x from -50: column 70 starts at 20
    EXPECT_LE(dot.bounds().max_x, 30.0);
    EXPECT_GE(dot.bounds().min_y, 20.0);  // y from 50 down: row 20 starts at 30
    EXPECT_LE(dot.bounds().max_y, 30.0);
  }
  // Coarse cells average: 4 × 4 px of a 0/1 checkerboard per cell.
  DarknessGrid checks = uniform_grid(8, 8, 0.0);
  for (std::size_t i = 0; i < 64; ++i) checks.darkness[i] = ((i / 8 + i % 8) % 2) ? 255 : 0;
  auto coarse = raster_art_from_grid(checks, 8, 8, 4.0, 0.0, false);
  ASSERT_TRUE(coarse.has_value());
  ASSERT_EQ(coarse->geometry().areas.size(), 4u);
  const auto& b = coarse->geometry().areas.front().bounds();
  EXPECT_NEAR(b.max_x - b.min_x, 0.9 * 4.0 * std::sqrt(0.5), 1e-12);
}

TEST(RasterArtFromGrid, LaserDiffusesTheGreyLevels) {
  struct Case {
    double darkness;
    std::size_t min_dots;
    std::size_t max_dots;
  };
  const Case cases[] = {{1.0, 400, 400}, {0.5, 180, 220}, {0.0, 0, 0}, {0.25, 80, 120}};
  for (const auto& c : cases) {
    auto art = raster_art_from_grid(uniform_grid(20, 20, c.darkness), 20, 20, 1.0, 0.18, true);
    ASSERT_TRUE(art.has_value());
    const auto& dots = art->geometry().areas;
    EXPECT_GE(dots.size(), c.min_dots) << c.darkness;
    EXPECT_LE(dots.size(), c.max_dots) << c.darkness;
    for (const auto& dot : dots) EXPECT_NEAR(dot.bounds().max_x - dot.bounds().min_x, 0.9, 1e-12);
  }
  // At 0.5 the first cell of the top row gets a dot.
  auto half = raster_art_from_grid(uniform_grid(20, 20, 0.5), 20, 20, 1.0, 0.18, true);
  ASSERT_TRUE(half.has_value());
  EXPECT_NEAR(half->geometry().areas.front().bounds().min_x, -10.0 + 0.05, 1e-12);
  EXPECT_NEAR(half->geometry().areas.front().bounds().max_y, 10.0 - 0.05, 1e-12);
}

TEST(RasterArtFromGrid, RouterDotsFollowDarknessAndDropBelowTheCutter) {
  // A cell one fifth dark (51 of 255, exact) at 4 mm gets a dot 3.6 √0.2 mm
  // (about 1.61 mm) across.
  const double across = 3.6 * std::sqrt(0.2);
  for (double tool : {1.6, 1.7}) {
    const double pitch = resolve_raster_pitch(4.0, tool, false);
    ASSERT_EQ(pitch, 4.0);
    auto art = raster_art_from_grid(uniform_grid(1, 1, 0.2), 4, 4, pitch, tool, false);
    ASSERT_TRUE(art.has_value());
    if (tool == 1.6) {
      ASSERT_EQ(art->geometry().areas.size(), 1u);
      const auto& b = art->geometry().areas[0].bounds();
      EXPECT_NEAR(b.max_x - b.min_x, across, 1e-12);
    } else {
      EXPECT_TRUE(art->geometry().areas.empty());
    }
  }
}

TEST(RasterArtFromGrid, EmptyBoxesAndRefusedGrids) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [w, h] : {std::pair{0.0, 0.0}, {-5.0, 10.0}, {nan, nan}, {10.0, 0.0}}) {
    auto art = raster_art_from_grid(uniform_grid(4, 4, 1.0), w, h, 1.0, 0.1, true);
    ASSERT_TRUE(art.has_value());
    EXPECT_TRUE(art->geometry().empty());
    EXPECT_EQ(art->bounds(), (geometry::Rect{0, 0, 0, 0}));
  }
  // A NaN on one axis: the other decides.
  auto one_axis = raster_art_from_grid(uniform_grid(4, 4, 1.0), nan, 8, 1.0, 0.1, true);
  ASSERT_TRUE(one_axis.has_value());
  EXPECT_EQ(one_axis->bounds(), (geometry::Rect{-4, -4, 4, 4}));

  // A cut width of 0 gives a nanometre pitch: 3.6e10 columns are refused, not allocated.
  const double tiny = resolve_raster_pitch(0.0, 0.0, true);
  auto huge = raster_art_from_grid(uniform_grid(4, 4, 1.0), 40, 40, tiny, 0.0, true);
  ASSERT_FALSE(huge.has_value());
  const std::string side = std::to_string(static_cast<std::uint64_t>(std::floor(40.0 / tiny)));
  EXPECT_EQ(side.size(), 11u);  // about 3.6e10
  EXPECT_EQ(huge.error().message, "a raster image of " + side + " × " + side +
                                      " cells is more than the 2000000 cells a raster decal may have: use a "
                                      "larger pitch or a smaller box");
  // Exactly at the cap is drawn.
  auto at_cap = raster_art_from_grid(uniform_grid(2, 1, 0.0), 2000, 1000, 1.0, 0.1, true);
  ASSERT_TRUE(at_cap.has_value()) << at_cap.error().message;
  auto over_cap = raster_art_from_grid(uniform_grid(2, 1, 0.0), 2002, 1001, 1.0, 0.1, true);
  EXPECT_FALSE(over_cap.has_value());
}

// ---------------------------------------------------------------- the decal's art

TEST(RenderRasterArt, DataUrisFilesAndTheirMessages) {
  const std::string png = grey_png(2, 2, {1, 0, 0, 1});
  auto from_uri = render_raster_art(data_uri(png), 10, 10, 1.0, 0.1, true);
  ASSERT_TRUE(from_uri.has_value()) << from_uri.error().message;
  EXPECT_EQ((*from_uri)->geometry().areas.size(), 50u);

  ScratchFile file("two.png");
  file.write(png);
  auto from_file = render_raster_art(file.path(), 10, 10, 1.0, 0.1, true);
  ASSERT_TRUE(from_file.has_value()) << from_file.error().message;
  EXPECT_EQ((*from_file)->geometry(), (*from_uri)->geometry());

  ScratchFile text("text.png");
  text.write("not an image");
  ScratchFile missing("missing.png");
  struct Case {
    std::string payload;
    std::string message;
  };
  const std::string upper = "DATA:IMAGE/PNG;BASE64," + openssl_base64(png);
  const Case cases[] = {
      {std::string(kPngDataUriPrefix) + "iVBO R", "not a PNG image"},
      {std::string(kPngDataUriPrefix) + openssl_base64("GIF89a"), ""},
      {missing.path(), "cannot read the raster image: " + missing.path() + ": No such file or directory"},
      {text.path(), "cannot read the raster image: " + text.path() + ": not a PNG image"},
      // The prefix counts only in its own letter case; otherwise it is a path.
      {upper, "cannot read the raster image: " + upper + ": the path is not absolute"},
  };
  for (const auto& c : cases) {
    auto art = render_raster_art(c.payload, 10, 10, 1.0, 0.1, true);
    ASSERT_FALSE(art.has_value()) << c.payload;
    if (c.message.empty()) {
      EXPECT_TRUE(art.error().message.starts_with("not a PNG image: ")) << art.error().message;
    } else {
      EXPECT_EQ(art.error().message, c.message);
    }
  }
}

TEST(RenderRasterArt, MemoisesImagesAndArtSeparately) {
  const std::string uri = data_uri(grey_png(3, 3, std::vector<double>(9, 0.7)));
  const auto decodes = darkness_decode_count();
  const auto renders = raster_art_render_count();
  auto first = render_raster_art(uri, 12, 12, 1.0, 0.1, true);
  auto again = render_raster_art(uri, 12, 12, 1.0, 0.1, true);
  ASSERT_TRUE(first.has_value() && again.has_value());
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(darkness_decode_count(), decodes + 1);
  EXPECT_EQ(raster_art_render_count(), renders + 1);

  // Another box, or a cut width one bit larger: new dots from the same image.
  auto wider = render_raster_art(uri, 15, 12, 1.0, 0.1, true);
  auto nudged = render_raster_art(uri, 12, 12, 1.0, std::nextafter(0.1, 1.0), true);
  ASSERT_TRUE(wider.has_value() && nudged.has_value());
  EXPECT_NE(*wider, *first);
  EXPECT_NE(*nudged, *first);
  EXPECT_EQ(darkness_decode_count(), decodes + 1);
  EXPECT_EQ(raster_art_render_count(), renders + 3);
}

TEST(RenderRasterArt, AFailedRenderStoresNothingAndIsTriedAgain) {
  ScratchFile file("late.png");
  const auto renders = raster_art_render_count();
  ASSERT_FALSE(render_raster_art(file.path(), 10, 10, 1.0, 0.1, true).has_value());
  EXPECT_EQ(raster_art_render_count(), renders);
  file.write(grey_png(1, 1, {1.0}));
  auto art = render_raster_art(file.path(), 10, 10, 1.0, 0.1, true);
  ASSERT_TRUE(art.has_value()) << art.error().message;
  EXPECT_EQ((*art)->geometry().areas.size(), 100u);

  // A grid over the cap fails with its sentence and stores nothing either.
  const std::string uri = data_uri(grey_png(1, 1, {1.0}));
  auto huge = render_raster_art(uri, 40, 40, 0.0, 0.0, true);
  ASSERT_FALSE(huge.has_value());
  EXPECT_TRUE(huge.error().message.starts_with("a raster image of ")) << huge.error().message;
  EXPECT_EQ(raster_art_render_count(), renders + 1);
}

TEST(RenderRasterArt, UnderACancelledTokenNothingIsDrawnOrKept) {
  const std::string uri = data_uri(ramp_png(600));
  CancelToken stop;
  stop.cancel();
  const auto decodes = darkness_decode_count();
  const auto renders = raster_art_render_count();
  auto stopped = run_with_token(&stop, [&] { return render_raster_art(uri, 30, 30, 0.5, 0.1, true); });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message, kArtCancelledText);
  auto grid = run_with_token(&stop, [&] { return decode_darkness_grid(ramp_png(600)); });
  ASSERT_FALSE(grid.has_value());
  EXPECT_EQ(grid.error().message, kArtCancelledText);
  EXPECT_EQ(darkness_decode_count(), decodes);
  EXPECT_EQ(raster_art_render_count(), renders);
  // The same art without the token is drawn in full.
  auto drawn = render_raster_art(uri, 30, 30, 0.5, 0.1, true);
  ASSERT_TRUE(drawn.has_value()) << drawn.error().message;
  EXPECT_FALSE((*drawn)->geometry().areas.empty());
}

// Text chunks that inflate past the decode limit are passed over unread (a
// hundred of them cost what their bytes cost: decal_bench's
// BM_DecodePngPastInflatingText times it); the picture is read whole, and
// the stop reaches the read while it is still among them.
TEST(DecodeDarknessGrid, CompressedTextChunksArePassedOverAndTheStopReachesThem) {
  const std::string plain = grey_png(2, 1, {0.0, 1.0});
  const std::string heavy = test_support::png_with_text_chunks(plain, 100, kPngDecodeLimitBytes + 1024);
  ASSERT_GT(heavy.size(), std::size_t{4} << 20);
  auto grid = decode_darkness_grid(heavy);
  ASSERT_TRUE(grid.has_value()) << grid.error().message;
  EXPECT_EQ(grid->darkness, (std::vector<std::uint8_t>{0, 255}));

  CancelToken stop;
  stop.cancel();
  auto stopped = run_with_token(&stop, [&] { return decode_darkness_grid(heavy); });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message, kArtCancelledText);
}

TEST(DecodeDarknessGrid, ALargeImageHoldsOneBytePerPixel) {
  // 8192 × 8192 pixels: 64 MiB as darkness bytes, where eight bytes a pixel
  // took over half a gigabyte.
  const std::string png = ramp_png(8192);
  reset_peak_resident();
  const long before = resident_kib();
  auto grid = decode_darkness_grid(png);
  const long grown = peak_resident_kib() - before;
  ASSERT_TRUE(grid.has_value()) << grid.error().message;
  EXPECT_EQ(grid->darkness.size(), std::size_t{8192} * 8192);
  EXPECT_EQ(grid->darkness[8191], 255 - ((8191 >> 6) & 0xFF));
  EXPECT_LT(grown, 160L * 1024) << "KiB";
}

TEST(RenderRasterArt, TheMemosStayWithinTheirBytesAndReleaseWhatAClosedDesignAloneUsed) {
  // Three different 2048² images: 4 MiB each as darkness.
  std::vector<std::string> uris;
  for (png_uint_32 side : {2048u, 2049u, 2050u}) uris.push_back(data_uri(ramp_png(side)));
  release_raster_memos_unused_since(memo_clock_now());
  for (const std::string& uri : uris) ASSERT_TRUE(render_raster_art(uri, 20, 20, 1.0, 0.1, true).has_value());
  const std::size_t three = raster_memo_bytes();
  EXPECT_GT(three, std::size_t{12} << 20);
  EXPECT_LE(three, 2 * kRasterMemoBytes);

  // A second design draws only the last image: what the first alone used goes.
  const std::uint64_t second_design = memo_clock_now();
  ASSERT_TRUE(render_raster_art(uris[2], 20, 20, 1.0, 0.1, true).has_value());
  release_raster_memos_unused_since(second_design);
  const std::size_t kept = raster_memo_bytes();
  EXPECT_LT(kept, three / 2);
  EXPECT_GT(kept, 0u);
  const auto renders = raster_art_render_count();
  ASSERT_TRUE(render_raster_art(uris[2], 20, 20, 1.0, 0.1, true).has_value());
  EXPECT_EQ(raster_art_render_count(), renders);  // still memoised
  ASSERT_TRUE(render_raster_art(uris[0], 20, 20, 1.0, 0.1, true).has_value());
  EXPECT_EQ(raster_art_render_count(), renders + 1);  // drawn afresh

  release_raster_memos_unused_since(memo_clock_now());
  EXPECT_EQ(raster_memo_bytes(), 0u);
}

}  // namespace
}  // namespace kolvo::mark
