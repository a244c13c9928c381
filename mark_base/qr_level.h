// The QR error-correction level and the options a QR code is encoded with.
// Settings and stored designs write the level as one letter: "L", "M", "Q", "H".
#pragma once

#include <string_view>

namespace kolvo::mark_base {

// Ordered from L (about 7 % of codewords recoverable) to H (about 30 %).
enum class QrLevel { L, M, Q, H };

struct QrOptions {
  bool verbatim = false;  // false: the encoder may compact the payload
  QrLevel level = QrLevel::L;

  friend bool operator==(const QrOptions&, const QrOptions&) = default;
};

// Exactly "M", "Q" or "H"; anything else (lower case, longer, empty) is L.
inline QrLevel qr_level_from_letter(std::string_view text) {
  if (text == "M") return QrLevel::M;
  if (text == "Q") return QrLevel::Q;
  if (text == "H") return QrLevel::H;
  return QrLevel::L;
}

}  // namespace kolvo::mark_base
