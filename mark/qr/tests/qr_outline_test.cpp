#include <gtest/gtest.h>

#include <qrcodegen.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mark/module_outline.h"
#include "mark/qr/qr_code.h"
#include "mark/qr/qr_modules.h"
#include "mark/qr/tests/qr_decode.h"

namespace kolvo::mark {
namespace qr_outline_test {

// Traced rings filled by scanlines through pixel centres (the rings are
// disjoint and hole-free, so even-odd filling is their union), then read by
// zxing: what a filling machine engraves from the outline must scan as the code.
TEST(OutlinedQrSymbols, DecodeWithZxing) {
  const std::vector<std::string> payloads{"", "HELLO 123", "https://kolvo.app/maker/ann",
                                          std::string(120, 'k') + "é", std::string(400, '7')};
  for (const std::string& payload : payloads) {
    auto symbol = encode_qr(payload, false, mark_base::QrLevel::M);
    ASSERT_TRUE(symbol) << payload;
    auto rings = outline_module_matrix(0.0, 0.0, 1.0, QrSymbolModules(*symbol));
    ASSERT_TRUE(rings) << rings.error().message;
    const int n = symbol->size();
    const int pixels = 2;
    std::vector<std::vector<bool>> dark(static_cast<std::size_t>(n * pixels),
                                        std::vector<bool>(static_cast<std::size_t>(n * pixels), false));
    for (int py = 0; py < n * pixels; ++py) {
      const double y = -(py + 0.5) / pixels;  // row r spans -r-1 .. -r
      std::vector<double> crossings;
      for (const geometry::Polygon& ring : *rings) {
        const auto& v = ring.vertices();
        for (std::size_t i = 0; i < v.size(); ++i) {
          const geometry::Point a = v[i], b = v[(i + 1) % v.size()];
          if ((a.y > y) != (b.y > y)) crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
      }
      std::sort(crossings.begin(), crossings.end());
      ASSERT_EQ(crossings.size() % 2, 0u);
      for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
        for (int px = 0; px < n * pixels; ++px) {
          const double x = (px + 0.5) / pixels;
          if (x > crossings[k] && x < crossings[k + 1]) {
            dark[static_cast<std::size_t>(py)][static_cast<std::size_t>(px)] = true;
          }
        }
      }
    }
    // Every pixel agrees with its module, so the decode below reads the outline.
    for (int py = 0; py < n * pixels; ++py) {
      for (int px = 0; px < n * pixels; ++px) {
        ASSERT_EQ(dark[static_cast<std::size_t>(py)][static_cast<std::size_t>(px)],
                  symbol->is_dark(py / pixels, px / pixels))
            << payload.substr(0, 20) << " at pixel " << px << ", " << py;
      }
    }
    auto pixel = [&](int row, int column) {
      return dark[static_cast<std::size_t>(row * pixels)][static_cast<std::size_t>(column * pixels)];
    };
    const auto read = qr_test::decode_qr_image(n, pixel);
    ASSERT_TRUE(read) << payload;
    EXPECT_EQ(read->bytes, compact_url(payload));
  }
}

// The outline's corners counted without tracing against the traced rings on
// symbols of every version under each of the eight masks, drawn by the
// library alone, with data of random bytes as long as each version takes.
TEST(OutlinedQrSymbols, CountedCornersAreTheTracedOnesForEveryVersionAndMask) {
  std::mt19937 random(40);
  const qrcodegen::QrCode::Ecc levels[] = {qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::Ecc::MEDIUM,
                                           qrcodegen::QrCode::Ecc::QUARTILE, qrcodegen::QrCode::Ecc::HIGH};
  for (int version = 1; version <= 40; ++version) {
    const qrcodegen::QrCode::Ecc level = levels[version % 4];
    // The longest payload of random bytes the version holds at this level.
    std::vector<std::uint8_t> bytes(3000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const auto fits = [&](std::size_t length) {
      try {
        (void)qrcodegen::QrCode::encodeSegments(
            {qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length))},
            level, version, version, 0, false);
        return true;
      } catch (const qrcodegen::data_too_long&) {
        return false;
      }
    };
    std::size_t low = 0, high = bytes.size();
    while (low < high) {
      const std::size_t middle = (low + high + 1) / 2;
      if (fits(middle)) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    bytes.resize(low);
    for (int mask = 0; mask < 8; ++mask) {
      const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)}, level,
                                                                        version, version, mask, false);
      const auto side = static_cast<std::size_t>(code.getSize());
      std::vector<std::uint8_t> modules(side * side);
      for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
          modules[y * side + x] = code.getModule(static_cast<int>(x), static_cast<int>(y)) ? 1 : 0;
        }
      }
      std::size_t traced = 0;
      for (const LatticeRing& ring : trace_module_rings(modules, side, side)) traced += ring.size();
      ASSERT_EQ(count_module_segments(modules, side, side), traced) << "version " << version << " mask " << mask;
    }
  }
}

}  // namespace qr_outline_test
}  // namespace kolvo::mark
