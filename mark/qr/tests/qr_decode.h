// Reads a QR symbol back with zxing-cpp, an independent decoder, from an image
// of it rendered with the standard 4-module quiet zone.
#pragma once

#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mark/qr/qr_code.h"

namespace kolvo::mark::qr_test {

struct DecodedQr {
  std::string bytes;
  std::string level;  // "L", "M", "Q" or "H"
};

// `is_dark(row, column)` for rows and columns 0 .. size - 1; `pixels` per module.
template <class IsDark>
std::optional<DecodedQr> decode_qr_image(int size, IsDark is_dark, int pixels = 3) {
  const int quiet = 4;
  const int side = (size + 2 * quiet) * pixels;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 255);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      if (!is_dark(row, column)) continue;
      for (int dy = 0; dy < pixels; ++dy) {
        for (int dx = 0; dx < pixels; ++dx) {
          const int y = (row + quiet) * pixels + dy;
          const int x = (column + quiet) * pixels + dx;
          image[static_cast<std::size_t>(y * side + x)] = 0;
        }
      }
    }
  }
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setIsPure(true);
  const ZXing::Result result = ZXing::ReadBarcode({image.data(), side, side, ZXing::ImageFormat::Lum}, hints);
  if (!result.isValid()) return std::nullopt;
  DecodedQr out;
  for (auto byte : result.bytes()) out.bytes.push_back(static_cast<char>(byte));
  for (auto c : result.ecLevel()) out.level.push_back(static_cast<char>(c));
  return out;
}

inline std::optional<DecodedQr> decode_qr(const QrSymbol& symbol) {
  return decode_qr_image(symbol.size(), [&](int row, int column) { return symbol.is_dark(row, column); });
}

inline const char* level_letter(mark_base::QrLevel level) {
  switch (level) {
    case mark_base::QrLevel::L: return "L";
    case mark_base::QrLevel::M: return "M";
    case mark_base::QrLevel::Q: return "Q";
    case mark_base::QrLevel::H: return "H";
  }
  return "?";
}

}  // namespace kolvo::mark::qr_test
