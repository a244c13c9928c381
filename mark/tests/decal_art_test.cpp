/*
 * Runs render_decal_art over the decal kinds and checks the art or the exact error text that comes
 * back. The tests build a DecalArtRequest through one helper, change the fields they care about,
 * and then look at bounds, geometry and tokens, or turn the result into a message string for
 * comparison. Several tests also call the kind's own renderer directly and expect the identical
 * object back, which shows both that the request's fields were passed through and that the art is
 * shared. Images and font files are made in memory or in temporary folders, but the filled text
 * tests read an installed system font.
 */
#include "mark/decal_art.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "document/decal.h"
#include "mark_base/line_font.h"
#include "mark/code_art.h"
#include "mark/engraving_font.h"
#include "mark/outline_font.h"
#include "mark/qr/qr_code.h"
#include "mark/raster_art.h"
#include "mark/tests/openssl_base64.h"
#include "part/part_geometry.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::mark {
namespace decal_art_test {

using geometry::Polygon;
using geometry::Rect;
using test::openssl_base64;

constexpr char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

using test_support::file_text;

// A small 8-bit grey PNG, black on its left half.
std::string half_black_png() {
  // libpng's simplified API wants a zeroed struct with its version set before any call, or the
  // write is refused.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 4;
  image.height = 2;
  image.format = PNG_FORMAT_GRAY;
  // Two rows of four pixels, each 0, 0, 255, 255. The row stride of 0 passed below tells libpng
  // that the rows are packed without padding.
  const std::vector<png_byte> pixels = {0, 0, 255, 255, 0, 0, 255, 255};
  png_alloc_size_t size = 0;
  // With a null buffer this call only stores the needed byte count in size; the second call then
  // writes into a string of that length.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  // The second call sets size to the bytes it really wrote, so the string is cut to match.
  out.resize(size);
  return out;
}

// A file in a folder of its own, removed with it.
class ScratchFile {
 public:
  ScratchFile(std::string_view name, const std::string& bytes) : path_(folder_.file(name)) {
    test_support::write_whole_file(path_, bytes);
  }
  std::string path() const { return path_; }

 private:
  // Must stay declared before path_: members are built in declaration order, and path_ is computed
  // from this folder.
  test_support::TempFolder folder_;
  std::string path_;
};

// Sets the QR options for every kind, so a test can switch kind freely. Box size, pitch, font,
// spacing and alignment keep the struct's defaults until a test sets them.
DecalArtRequest request(std::string_view kind, std::string_view payload) {
  DecalArtRequest decal;
  decal.kind = kind;
  decal.payload = payload;
  decal.qr_level = "L";
  decal.qr_encoding = "compact";
  return decal;
}

// Success becomes the marker "(art)", so a test that expects a refusal fails with a readable
// mismatch instead of asking for an error that isn't there.
std::string message_of(const Result<std::shared_ptr<const Art>>& art) {
  return art ? std::string("(art)") : art.error().message;
}

TEST(RenderDecalArt, KindsMatchExactly) {
  // Near misses: wrong case, a leading space, nothing at all, and "rectangle", which a prefix
  // match on "rect" would accept.
  for (std::string_view kind : {"QR", "Text", "", "rectangle", " qr", "SVG"}) {
    EXPECT_EQ(message_of(render_decal_art(request(kind, "x"), 0.1, true)), "unknown decal kind: " + std::string(kind));
  }
}

// Every kind gives art that placement fits onto a part.
TEST(RenderDecalArt, EveryKindPlacesOnAPart) {
  const std::string font_uri = std::string(kFontDataUriPrefix) + openssl_base64(file_text(kFontPath));
  const std::string png_uri = std::string(kPngDataUriPrefix) + openssl_base64(half_black_png());
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
    <circle cx="5" cy="5" r="4"/></svg>)";
  struct Case {
    std::string_view kind;
    std::string payload;
    bool fits_curves;
  };
  const Case cases[] = {
      {"qr", "https://kolvo.example/item/7", false},
      {"datamatrix", "KOLVO-7", false},
      {"text", "Kolvo 7", false},
      {"filledtext", "Kolvo\n7", true},
      {"svg", svg, true},
      {"raster", png_uri, false},
      {"rect", "", false},
  };
  part::PartGeometry part("plate", Polygon::rect(0, 0, 100, 100).value(), 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    DecalArtRequest decal = request(c.kind, c.payload);
    // The font field means different things by kind: filled text takes a data URI or a file path,
    // while stroke text takes the name of an engraving font, so only filled text gets the URI.
    decal.font = c.kind == "filledtext" ? std::string_view(font_uri) : std::string_view();
    decal.width = 30;
    decal.height = 20;
    auto art = render_decal_art(decal, 0.2, true);
    ASSERT_TRUE(art.has_value()) << art.error().message;
    EXPECT_EQ((*art)->fits_curves(), c.fits_curves);
    EXPECT_FALSE((*art)->geometry().empty());
    auto placed = place_art_on_part(part, *art, 50, 50, 30, 20, {1, "decal"}, 0.01);
    ASSERT_TRUE(placed.has_value()) << placed.error().message;
    // Some art lands as filled areas and some as scored paths, so the two counts are added and
    // either one is enough.
    EXPECT_GT(placed->fill_areas.size() + placed->score_paths.size(), 0u);
  }
}

TEST(RenderDecalArt, SvgMarkupOrFile) {
  // Leading white space before "<": markup; anything else names a file.
  const std::string markup =
      " \n\t<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>";
  auto art = render_decal_art(request("svg", markup), 0.1, true);
  ASSERT_TRUE(art.has_value()) << art.error().message;
  EXPECT_EQ((*art)->geometry().areas.size(), 1u);
  EXPECT_EQ(message_of(render_decal_art(request("svg", "logo.svg"), 0.1, true)),
            "cannot read SVG artwork: logo.svg: the path is not absolute");
  // A blank payload has no "<" after its white space, so it too counts as a path, and the message
  // repeats its three spaces untrimmed.
  EXPECT_EQ(message_of(render_decal_art(request("svg", "   "), 0.1, true)),
            "cannot read SVG artwork:    : the path is not absolute");
}

TEST(RenderDecalArt, StrokeTextAtUnitLineHeight) {
  const mark_base::LineFont& font = mark_base::line_font();
  // Scales glyph 0's advance so that the capital height becomes 1. It multiplies by the reciprocal
  // because the bounds are compared exactly below, and a plain division could differ in the last
  // bit.
  const double space = font.glyphs[0].advance() * (1.0 / font.cap_height);
  struct Case {
    std::string payload;
    double width;
  };
  const double a = font.glyph_for('A')->advance() * (1.0 / font.cap_height);
  const Case cases[] = {
      {"", 0.0},
      {"A", a},
      {"A\nA", a + space + a},  // a line break draws as the first glyph
      {"€", space},             // beyond the font's last code
      {"😀", 2 * space},        // two UTF-16 units
  };
  for (const auto& c : cases) {
    auto art = render_decal_art(request("text", c.payload), 0.1, true);
    ASSERT_TRUE(art.has_value()) << art.error().message;
    // The box comes from the advances and the line height, not from the strokes: even the empty
    // text is 0 wide and 1 high.
    EXPECT_EQ((*art)->bounds(), (Rect{0, 0, c.width, 1})) << c.payload;
    EXPECT_FALSE((*art)->fits_curves());
  }
  auto empty = render_decal_art(request("text", ""), 0.1, true);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE((*empty)->geometry().empty());

  // Two glyphs with strokes: their paths carry their glyph numbers, inside the unit line.
  auto ab = render_decal_art(request("text", "AB"), 0.1, true);
  ASSERT_TRUE(ab.has_value());
  const auto& tokens = (*ab)->geometry().path_tokens;
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.front(), 0);
  EXPECT_EQ(tokens.back(), 1);
  for (const auto& path : (*ab)->geometry().paths) {
    for (const auto& point : path.vertices) {
      EXPECT_GE(point.y, -0.5);  // descenders may dip below the baseline at 0
      EXPECT_LE(point.y, 1.0 + 1e-9);
    }
  }

  DecalArtRequest named = request("text", "A");
  named.font = "no-such-font";
  auto unknown = render_decal_art(named, 0.1, true);
  ASSERT_FALSE(unknown.has_value());
  // The expected text is taken from the lookup itself, so this checks that the error is passed on
  // unchanged, whatever its wording.
  EXPECT_EQ(unknown.error().message, lookup_engraving_font("no-such-font").error().message);
}

TEST(RenderDecalArt, TextDecalsAreCappedInCharactersBeforeAnythingIsDrawn) {
  const auto refusal = [](std::size_t count) {
    return "a text decal holds " + std::to_string(count) +
           " characters, more than the 10000 a text decal may hold; shorten it or spread it over several decals";
  };
  std::string accented;  // 10000 characters in 20000 bytes: the cap counts characters
  for (int i = 0; i < 10'000; ++i) accented += "\u00e9";
  const struct {
    const char* name;
    const char* kind;
    std::string payload;
    std::string message;  // empty: drawn
  } cases[] = {
      {"at the cap, two bytes a character", "text", accented, ""},
      {"one over", "text", std::string(10'001, 'I'), refusal(10'001)},
      {"ten megabytes", "text", std::string(10'000'000, 'W'), refusal(10'000'000)},
      {"filled text one over", "filledtext", std::string(10'001, 'I'), refusal(10'001)},
  };
  for (const auto& c : cases) {
    DecalArtRequest decal = request(c.kind, c.payload);
    // A font that loads is supplied so that the character count is the only reason left to refuse.
    if (std::string_view(c.kind) == "filledtext") decal.font = kFontPath;
    auto art = render_decal_art(decal, 0.1, true);
    if (c.message.empty()) {
      EXPECT_TRUE(art.has_value()) << c.name << ": " << message_of(art);
    } else {
      EXPECT_EQ(message_of(art), c.message) << c.name;
    }
  }
  // Ties the literal 10000 in the cases and messages above to the constant; changing the cap means
  // changing both.
  EXPECT_EQ(document::kTextDecalMaxChars, 10'000u);
}

TEST(RenderDecalArt, FilledTextFontsAndTheirMessages) {
  const std::string bytes = file_text(kFontPath);
  ASSERT_FALSE(bytes.empty()) << "DejaVu Sans Bold (fonts-dejavu-core) at " << kFontPath;
  const std::string uri = std::string(kFontDataUriPrefix) + openssl_base64(bytes);

  // A data URI and the same file give the same laid-out text as outline_text.
  auto font = load_outline_font(bytes);
  ASSERT_TRUE(font.has_value());
  auto expected = outline_text(*font, "Hi\nthere", 1.5, 0);
  ASSERT_TRUE(expected.has_value());
  for (std::string_view source : {std::string_view(uri), std::string_view(kFontPath)}) {
    DecalArtRequest decal = request("filledtext", "Hi\nthere");
    decal.font = source;
    decal.line_spacing = 1.5;
    decal.text_align = 0;
    auto art = render_decal_art(decal, 0.1, true);
    ASSERT_TRUE(art.has_value()) << art.error().message;
    // Compares pointers, not outlines: the same font bytes, text, spacing and alignment must yield
    // one shared object, whether the font came from a URI or a file.
    EXPECT_EQ(art->get(), expected->get());
    EXPECT_EQ((*art)->bounds(), (*expected)->bounds());
  }

  ScratchFile text_file("notes.ttf", "just some words, not a font");
  // The length 4 is needed because the bytes start with a NUL; without it the string would end up
  // empty.
  ScratchFile broken_font("broken.ttf", std::string("\0\1\0\0", 4) + std::string(40, '\x7f'));
  const test_support::TempFolder empty;
  // The folder exists but holds no such file, so the path is absolute and the failure comes from
  // opening it.
  const std::string missing = empty.file("kolvo_decal_missing.ttf");
  // Thirty bytes are plenty, since the text is never decoded as a font and the message repeats it
  // in full.
  const std::string otf = "data:font/otf;base64," + openssl_base64(bytes.substr(0, 30));
  struct Case {
    std::string font;
    std::string message;
  };
  // Data URIs that fail give the bare message, while paths are appended to it, followed by a
  // reason where one is known.
  const Case cases[] = {
      {std::string(kFontDataUriPrefix) + "AAEA AAAA", "not a valid font"},         // a space in the Base64
      {std::string(kFontDataUriPrefix) + openssl_base64("hello"), "not a valid font"},  // decodes, does not load
      {otf, "not a valid font: " + otf + ": the path is not absolute"},  // another media type is a path
      {missing, "not a valid font: " + missing + ": No such file or directory"},
      {text_file.path(), "not a valid font: " + text_file.path() + ": not a TrueType or OpenType font"},
      {broken_font.path(), "not a valid font: " + broken_font.path()},  // passes the header check, fails to load
  };
  for (const auto& c : cases) {
    DecalArtRequest decal = request("filledtext", "Hi");
    decal.font = c.font;
    EXPECT_EQ(message_of(render_decal_art(decal, 0.1, true)), c.message) << c.font.substr(0, 40);
  }
}

TEST(RenderDecalArt, CodesAndRastersComeFromTheirMemos) {
  const std::string png = half_black_png();
  const std::string uri = std::string(kPngDataUriPrefix) + openssl_base64(png);
  DecalArtRequest raster = request("raster", uri);
  raster.width = 8;
  raster.height = 8;
  raster.pitch = 0.5;
  auto art = render_decal_art(raster, 0.3, false);
  auto direct = render_raster_art(uri, 8, 8, 0.5, 0.3, false);
  ASSERT_TRUE(art.has_value() && direct.has_value());
  EXPECT_EQ(art->get(), direct->get());  // box, pitch, cut width and machine passed through
  // The image keeps its 4:2 shape inside the 8 by 8 box: the scale is min(8/4, 8/2) = 2, giving 8
  // by 4 centred on the origin.
  EXPECT_EQ((*art)->bounds(), (Rect{-4, -2, 4, 2}));

  // The capitalised prefix makes the payload a path.
  const std::string upper = "DATA:IMAGE/PNG;BASE64," + openssl_base64(png);
  raster.payload = upper;
  EXPECT_EQ(message_of(render_decal_art(raster, 0.3, false)),
            "cannot read the raster image: " + upper + ": the path is not absolute");
  ScratchFile file("picture.png", png);
  const std::string path = file.path();
  raster.payload = path;
  auto from_file = render_decal_art(raster, 0.3, false);
  ASSERT_TRUE(from_file.has_value()) << from_file.error().message;
  // Compared by geometry rather than by pointer: the payloads differ, but the same pixels must
  // give the same shapes.
  EXPECT_EQ((*from_file)->geometry(), (*art)->geometry());

  DecalArtRequest qr = request("qr", "kolvo");
  // Both options differ from the helper's "L" and "compact", so a field dropped on the way would
  // give a different code.
  qr.qr_level = "Q";
  qr.qr_encoding = "verbatim";
  auto code = render_decal_art(qr, 0.1, true);
  auto direct_code = render_qr_art("kolvo", "Q", "verbatim");
  ASSERT_TRUE(code.has_value() && direct_code.has_value());
  EXPECT_EQ(code->get(), direct_code->get());
  // The largest QR symbol holds 7089 digits at level L, so 8000 cannot fit even in the densest
  // mode.
  EXPECT_EQ(message_of(render_decal_art(request("qr", std::string(8000, '1')), 0.1, true)), kQrTooLong);
  EXPECT_EQ(message_of(render_decal_art(request("datamatrix", std::string(3200, 'A')), 0.1, true)),
            kDataMatrixTooLong);
}

TEST(RenderDecalArt, RectanglesAreCentredAndNeedAPositiveBox) {
  DecalArtRequest rect = request("rect", "");
  rect.width = 10;
  rect.height = 4;
  auto art = render_decal_art(rect, 0.1, true);
  ASSERT_TRUE(art.has_value()) << art.error().message;
  EXPECT_EQ((*art)->bounds(), (Rect{-5, -2, 5, 2}));
  ASSERT_EQ((*art)->geometry().areas.size(), 1u);
  EXPECT_EQ((*art)->geometry().areas[0].bounds(), (Rect{-5, -2, 5, 2}));
  // The single area carries -1 instead of a glyph number, as there is no text behind it.
  EXPECT_EQ((*art)->geometry().area_tokens, std::vector<std::int32_t>{-1});

  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double width;
    double height;
    std::string_view message_end;
  };
  // Anything not above zero is reported as 0.0, including -3 and NaN. NaN matters because it
  // compares false with everything, so a check written as "<= 0" would let it through.
  const Case cases[] = {
      {0, 5, "width must be > 0, got 0.0"},
      {-3, 5, "width must be > 0, got 0.0"},
      {nan, 5, "width must be > 0, got 0.0"},
      {5, 0, "height must be > 0, got 0.0"},
      {5, -nan, "height must be > 0, got 0.0"},
  };
  for (const auto& c : cases) {
    rect.width = c.width;
    rect.height = c.height;
    const std::string message = message_of(render_decal_art(rect, 0.1, true));
    // Only the end of the message is compared; if art came back, "(art)" would fail here as well.
    EXPECT_TRUE(message.ends_with(c.message_end)) << message;
  }
}

}  // namespace
}  // namespace kolvo::mark
