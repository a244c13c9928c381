/*
 * Checks QR and Data Matrix art by reading it back: the fills are sampled into a grid of modules,
 * the grid is painted as a grey image, and ZXing decodes that image. What it reads is compared
 * with the payload, so encoder, outlining and orientation are tested together. The remaining tests
 * watch the render counters, which show when art is drawn and when it comes from the memo. Those
 * counters run on from test to test, so each test compares against a reading it took itself.
 */
#include "mark/code_art.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mark/qr/qr_code.h"

namespace kolvo::mark {
namespace code_art_test {

// The art's fills read back as modules: a scanline through each module
// row's centre, filled between crossing pairs (even-odd over every fill).
std::vector<std::uint8_t> rasterise(const ArtPiece& art, std::size_t rows, std::size_t columns) {
  // One byte per module, row by row from the top, with 1 for dark.
  std::vector<std::uint8_t> modules(rows * columns, 0);
  for (std::size_t row = 0; row < rows; ++row) {
    // Art has y up while row 0 is the top row, so the rows are counted down: with 10 rows, row 0
    // is sampled at y = 9.5. Sampling at half heights keeps the line clear of module corners,
    // which lie on whole numbers.
    const double y = static_cast<double>(rows - row) - 0.5;
    std::vector<double> crossings;
    for (const auto& polygon : art.geometry().areas) {
      const auto& v = polygon.vertices();
      for (std::size_t i = 0; i < v.size(); ++i) {
        const auto& a = v[i];
        const auto& b = v[(i + 1) % v.size()];
        // An edge counts only when its ends lie on different sides of the line. Level edges fail
        // that test, so the division by b.y - a.y cannot be by zero.
        if ((a.y > y) != (b.y > y)) crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    // Crossings pair up as enter and leave. Crossings at 0, 1, 6 and 7 darken columns 0 and 6 and
    // leave the gap between them light, as in the second row of a QR finder pattern. Testing k + 1
    // also copes with a row that has no crossings.
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      for (std::size_t column = 0; column < columns; ++column) {
        const double x = static_cast<double>(column) + 0.5;
        if (x > crossings[k] && x < crossings[k + 1]) modules[row * columns + column] = 1;
      }
    }
  }
  return modules;
}

// Holds the raw bytes rather than decoded text, so a test can tell Latin-1 from UTF-8. The flag
// records whether the symbol announced its character set through an ECI.
struct Decoded {
  std::string bytes;
  std::string level;
  bool eci = false;
};

// zxing-cpp's reading of the modules drawn with a 4-module quiet zone.
std::optional<Decoded> decode(const std::vector<std::uint8_t>& modules, std::size_t rows, std::size_t columns,
                              ZXing::BarcodeFormat format) {
  const int quiet = 4;
  const int pixels = 4;
  // A 21-module symbol becomes (21 + 8) x 4 = 116 pixels wide.
  const int width = (static_cast<int>(columns) + 2 * quiet) * pixels;
  const int height = (static_cast<int>(rows) + 2 * quiet) * pixels;
  // The image starts white and only dark modules are painted, which leaves the quiet zone blank.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255);
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < columns; ++column) {
      if (!modules[row * columns + column]) continue;
      for (int dy = 0; dy < pixels; ++dy) {
        for (int dx = 0; dx < pixels; ++dx) {
          const int y = (static_cast<int>(row) + quiet) * pixels + dy;
          const int x = (static_cast<int>(column) + quiet) * pixels + dx;
          image[static_cast<std::size_t>(y * width + x)] = 0;
        }
      }
    }
  }
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  // Tells the reader that the image holds one upright, undistorted symbol, which is true of this
  // drawing.
  hints.setIsPure(true);
  const ZXing::Result result = ZXing::ReadBarcode({image.data(), width, height, ZXing::ImageFormat::Lum}, hints);
  if (!result.isValid()) return std::nullopt;
  Decoded out;
  for (auto byte : result.bytes()) out.bytes.push_back(static_cast<char>(byte));
  for (auto c : result.ecLevel()) out.level.push_back(static_cast<char>(c));
  out.eci = result.hasECI();
  return out;
}

// One unit of art is one module and the art starts at (0, 0), so the upper corner of its bounds
// gives the number of columns and rows.
std::optional<Decoded> decode_art(const ArtPiece& art, ZXing::BarcodeFormat format) {
  const auto rows = static_cast<std::size_t>(art.bounds().max_y);
  const auto columns = static_cast<std::size_t>(art.bounds().max_x);
  return decode(rasterise(art, rows, columns), rows, columns, format);
}

TEST(QrArt, DecodesInModuleUnitsWithTheEncodingAsked) {
  const std::string url = "https://example.com/Path";
  auto compact = render_qr_art(url, "M", "compact");
  auto verbatim = render_qr_art(url, "M", "verbatim");
  ASSERT_TRUE(compact.has_value() && verbatim.has_value());
  // The side must be a real QR size, such as 21 or 25, and curve fitting must be off so that
  // module corners stay square.
  for (const auto& art : {*compact, *verbatim}) {
    const auto b = art->bounds();
    EXPECT_EQ(b.min_x, 0.0);
    EXPECT_EQ(b.min_y, 0.0);
    EXPECT_EQ(b.max_x, b.max_y);
    EXPECT_EQ(static_cast<int>(b.max_x - 17) % 4, 0);  // 4 × version + 17
    EXPECT_FALSE(art->fits_curves());
  }
  auto read_compact = decode_art(**compact, ZXing::BarcodeFormat::QRCode);
  auto read_verbatim = decode_art(**verbatim, ZXing::BarcodeFormat::QRCode);
  ASSERT_TRUE(read_compact.has_value() && read_verbatim.has_value());
  // Compact encoding raises the scheme and host to upper case, which fits QR's denser alphanumeric
  // mode. Those parts of a URL ignore case; the path does not, so it is kept as written.
  EXPECT_EQ(read_compact->bytes, "HTTPS://EXAMPLE.COM/Path");
  EXPECT_EQ(read_verbatim->bytes, url);
}

TEST(QrArt, LevelLettersAndEncodingWordsPickTheirCacheEntries) {
  const std::string payload = "kolvo level table";
  auto low = render_qr_art(payload, "L", "compact");
  ASSERT_TRUE(low.has_value());
  // Read after the first draw, so the odd spellings below must add nothing to it.
  const auto renders = qr_art_render_count();
  // Anything but an exact upper-case letter is L, and anything but
  // "verbatim" is compact: the same entry, the same piece.
  for (std::string_view level : {"q", "X", "", "LL", "L"}) {
    auto same = render_qr_art(payload, level, "compact");
    ASSERT_TRUE(same.has_value());
    // Compares pointers, not contents: the very same piece has to come back.
    EXPECT_EQ(*same, *low) << level;
  }
  for (std::string_view encoding : {"Verbatim", "VERBATIM", "", "compact "}) {
    auto same = render_qr_art(payload, "L", encoding);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(*same, *low) << encoding;
  }
  EXPECT_EQ(qr_art_render_count(), renders);

  auto quartile = render_qr_art(payload, "Q", "compact");
  auto high = render_qr_art(payload, "H", "compact");
  ASSERT_TRUE(quartile.has_value() && high.has_value());
  EXPECT_NE(*quartile, *low);
  EXPECT_EQ(qr_art_render_count(), renders + 2);
  auto read_q = decode_art(**quartile, ZXing::BarcodeFormat::QRCode);
  auto read_h = decode_art(**high, ZXing::BarcodeFormat::QRCode);
  ASSERT_TRUE(read_q.has_value() && read_h.has_value());
  // A symbol may carry stronger correction than was asked for, so H is accepted for Q. H is the
  // highest level, so a request for it must read back exactly.
  EXPECT_TRUE(read_q->level == "Q" || read_q->level == "H") << read_q->level;
  EXPECT_EQ(read_h->level, "H");
  EXPECT_EQ(read_h->bytes, payload);
}

// An open draws each of a part's codes up to three times (its check, the
// item's admission, the first build): a part of a thousand small codes
// finds every one of them still memoised the second and third time.
TEST(QrArt, AThousandSmallCodesStayMemoised) {
  const auto renders = qr_art_render_count();
  const auto dm_renders = datamatrix_art_render_count();
  // The first pass draws each code once. Any entry lost before the second pass would be drawn
  // again and push a count above 1000.
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 0; n < 1000; ++n) {
      const std::string payload = "https://example.org/memo/" + std::to_string(n);
      ASSERT_TRUE(render_qr_art(payload, "L", "compact").has_value());
      ASSERT_TRUE(render_datamatrix_art(payload).has_value());
    }
  }
  EXPECT_EQ(qr_art_render_count(), renders + 1000);
  EXPECT_EQ(datamatrix_art_render_count(), dm_renders + 1000);
}

TEST(QrArt, TooLongFailsWithTheEncodersMessageAndStoresNothing) {
  // The largest QR symbol holds 7,089 digits, so 8,000 cannot fit at any level.
  const std::string digits(8000, '7');
  const auto renders = qr_art_render_count();
  // The second attempt shows that the failure is reported again in the same way and still adds no
  // render.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto art = render_qr_art(digits, "L", "compact");
    ASSERT_FALSE(art.has_value());
    EXPECT_EQ(art.error().message, kQrTooLong);
  }
  EXPECT_EQ(qr_art_render_count(), renders);
}

TEST(DataMatrixArt, EncodesLatin1PlainAndEverythingElseBehindTheUtf8Eci) {
  struct Case {
    std::string payload;
    bool eci;
    std::size_t side;      // 0: not checked
    std::string expected;  // the bytes the decoder reads
  };
  // Text within printable Latin-1 is stored one byte per character: the é arrives as two UTF-8
  // bytes and is read back as the single byte E9. Other text, control characters included, keeps
  // its UTF-8 bytes behind an ECI. Digits pack two to a codeword, so 3,116 of them fill the 1,558
  // codewords of the 144 x 144 symbol.
  const Case cases[] = {
      {"café", false, 12, "caf\xE9"},
      {"€ x", true, 16, "€ x"},
      {"line\nbreak", true, 0, "line\nbreak"},
      {"tab\there", true, 0, "tab\there"},
      {"\xC2\x85", true, 0, "\xC2\x85"},  // U+0085, a C1 control
      {"ÿ ~ ¡", false, 0, "\xFF ~ \xA1"},
      {"A", false, 10, "A"},
      {std::string(3116, '9'), false, 144, std::string(3116, '9')},  // the largest square symbol
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.substr(0, 20));
    // Encoded directly first, so the art can be compared module by module with the symbol it
    // should show.
    auto symbol = encode_datamatrix(c.payload);
    ASSERT_TRUE(symbol.has_value()) << symbol.error().message;
    EXPECT_EQ(symbol->utf8_eci, c.eci);
    EXPECT_EQ(symbol->rows, symbol->columns);  // square sizes only
    if (c.side != 0) {
      EXPECT_EQ(symbol->rows, c.side);
    }

    auto art = render_datamatrix_art(c.payload);
    ASSERT_TRUE(art.has_value()) << art.error().message;
    EXPECT_EQ((*art)->bounds(), (geometry::Rect{0, 0, static_cast<double>(symbol->columns),
                                                static_cast<double>(symbol->rows)}));
    // The fills are exactly the symbol's dark modules.
    EXPECT_EQ(rasterise(**art, symbol->rows, symbol->columns), symbol->modules);
    // The grid comparison shows that the art matches the symbol; this reading shows that the
    // symbol itself is valid.
    auto read = decode_art(**art, ZXing::BarcodeFormat::DataMatrix);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bytes, c.expected);
    EXPECT_EQ(read->eci, c.eci);
  }
}

TEST(DataMatrixArt, TooLongPayloadsAndTheCache) {
  const auto renders = datamatrix_art_render_count();
  // 3,117 is one more than the digits the largest symbol can hold, and letters pack less tightly
  // than digits.
  for (std::size_t length : {3200u, 3117u, 100000u}) {
    auto art = render_datamatrix_art(std::string(length, 'A'));
    ASSERT_FALSE(art.has_value()) << length;
    EXPECT_EQ(art.error().message, kDataMatrixTooLong);
  }
  EXPECT_EQ(datamatrix_art_render_count(), renders);

  auto first = render_datamatrix_art("KOLVO-0042");
  auto second = render_datamatrix_art("KOLVO-0042");
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(datamatrix_art_render_count(), renders + 1);
}

// What a code's art is charged before it is drawn: the segments of the art
// it draws to, with the encoder's failure, for codes of every size: QR codes
// of versions 1 to 40 at each level, Data Matrix symbols of every square size.
// A large code is counted without outlining it; a small one (at most 4,096
// modules) is outlined once, when counted, and drawn from its memo.
TEST(CodeArtSegments, AreTheSegmentsOfTheArtDrawn) {
  // Takes the counter before counting, after counting and after drawing, and checks where the
  // single outlining happened. The limit is inclusive: a 64 x 64 Data Matrix has exactly 4,096
  // modules and is small, while a QR code of 65 x 65 has 4,225 and is large.
  const auto expect_outlined_once = [](std::uint64_t before, std::uint64_t after_count, std::uint64_t after_draw,
                                       const ArtPiece& art, std::size_t length) {
    const double modules = art.bounds().max_x * art.bounds().max_y;
    if (modules > 4096) {
      EXPECT_EQ(after_count, before) << length;  // counted, not outlined
      EXPECT_EQ(after_draw, before + 1) << length;
    } else {
      EXPECT_EQ(after_count, before + 1) << length;
      EXPECT_EQ(after_draw, before + 1) << length;  // drawn from the memo
    }
  };
  std::vector<std::string> qr_payloads{"", "A", "https://example.org/p/7"};
  // Lengths grow by a quarter each time (40, 50, 62, 77), which spreads the payloads over many
  // versions. The characters run from code 33 to 126, and adding the length to the formula varies
  // the contents too.
  for (std::size_t length = 40; length <= 2900; length = length * 5 / 4) {
    std::string payload;
    for (std::size_t i = 0; payload.size() < length; ++i) payload += static_cast<char>(33 + (i * 7919 + length) % 94);
    qr_payloads.push_back(payload);
  }
  qr_payloads.push_back(std::string(7089, '1'));  // version 40's whole numeric capacity
  const char* levels[] = {"L", "M", "Q", "H"};
  std::size_t at = 0;
  for (const std::string& payload : qr_payloads) {
    // The levels take turns from payload to payload, so not every payload is tried at every level.
    const char* level = levels[at++ % 4];
    const auto before = qr_art_render_count();
    // Counting has to come before drawing. Drawing first would put the art in the memo and hide
    // whether counting outlined anything.
    Result<std::size_t> counted = qr_art_segments(payload, level, "verbatim");
    const auto after_count = qr_art_render_count();
    auto art = render_qr_art(payload, level, "verbatim");
    // Counting and drawing must agree on failure as well: both succeed, or both fail with the same
    // message.
    ASSERT_EQ(counted.has_value(), art.has_value()) << payload.size();
    if (!art) {
      EXPECT_EQ(counted.error().message, art.error().message);
      continue;
    }
    EXPECT_EQ(*counted, mark_base::art_segment_count((*art)->geometry())) << payload.size() << " at " << level;
    expect_outlined_once(before, after_count, qr_art_render_count(), **art, payload.size());
    // Once drawn, the count is the drawn art's.
    Result<std::size_t> again = qr_art_segments(payload, level, "verbatim");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *counted);
  }
  Result<std::size_t> too_long = qr_art_segments(std::string(8000, '7'), "L", "compact");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, kQrTooLong);

  std::size_t sizes = 0;
  std::size_t last_rows = 0;
  // Steps of one character at first, then growing with the length (11 goes to 12, 12 to 14), so
  // the small sizes, which lie close together, are not skipped.
  for (std::size_t length = 1; length <= 1560; length += 1 + length / 12) {
    std::string payload;
    for (std::size_t i = 0; i < length; ++i) payload += static_cast<char>(32 + (i * 31 + length) % 95);
    const auto before = datamatrix_art_render_count();
    Result<std::size_t> counted = datamatrix_art_segments(payload);
    const auto after_count = datamatrix_art_render_count();
    auto art = render_datamatrix_art(payload);
    ASSERT_TRUE(counted.has_value() && art.has_value()) << length;
    EXPECT_EQ(*counted, mark_base::art_segment_count((*art)->geometry())) << length;
    expect_outlined_once(before, after_count, datamatrix_art_render_count(), **art, length);
    const auto rows = static_cast<std::size_t>((*art)->bounds().max_y);
    // Counts changes of size from one payload to the next. The total equals the number of
    // different sizes only while symbols do not shrink as payloads grow; a smaller symbol in
    // between would raise it above 24.
    sizes += rows != last_rows ? 1 : 0;
    last_rows = rows;
  }
  EXPECT_EQ(sizes, 24u);  // 10 x 10 to 144 x 144
  Result<std::size_t> no_fit = datamatrix_art_segments(std::string(3200, 'A'));
  ASSERT_FALSE(no_fit);
  EXPECT_EQ(no_fit.error().message, kDataMatrixTooLong);
}

}  // namespace
}  // namespace kolvo::mark
