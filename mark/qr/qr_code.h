// QR symbols (Model 2) of payload texts, for every QR code the system engraves.
// Around a standard encoder (qrcodegen): an optional compaction of URL-shaped
// payloads, an optimal split into numeric, alphanumeric and byte segments per
// version group, the smallest version that holds them, and a level raised
// wherever that version has room. A symbol carries no quiet zone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "mark_base/qr_level.h"

namespace qrcodegen {
class QrCode;
}

namespace kolvo::mark {

// Version 40's numeric capacity: a longer payload fails before any
// segmentation table is sized by it.
inline constexpr std::size_t kQrMaxCodePoints = 7089;

inline constexpr std::string_view kQrTooLong = "payload does not fit any QR version";

class QrSymbol {
 public:
  QrSymbol(std::int32_t size, int version, mark_base::QrLevel level, int mask, std::vector<std::uint8_t> modules)
      : size_(size), version_(version), level_(level), mask_(mask), modules_(std::move(modules)) {}

  // Modules per side, 4 × version + 17.
  std::int32_t size() const { return size_; }
  int version() const { return version_; }
  // The one asked for or higher.
  mark_base::QrLevel level() const { return level_; }
  int mask() const { return mask_; }
  // Row 0 is the top row; any position outside the grid reads as light.
  bool is_dark(std::int64_t row, std::int64_t column) const {
    if (row < 0 || column < 0 || row >= size_ || column >= size_) return false;
    return modules_[static_cast<std::size_t>(row * size_ + column)] != 0;
  }
  // size × size bytes, row by row from the top, 1 for dark.
  const std::vector<std::uint8_t>& modules() const { return modules_; }

 private:
  std::int32_t size_;
  int version_;
  mark_base::QrLevel level_;
  int mask_;
  std::vector<std::uint8_t> modules_;
};

// The payload as encoded when not verbatim: for a payload starting with an
// ASCII letter whose scheme (letters, digits, "+", "-", ".") is followed at once
// by "://", the scheme, "://" and the host (not the user information before its
// last "@") upper-cased in ASCII; the path, query and fragment unchanged. Any
// other payload unchanged.
std::string compact_url(std::string_view payload);

enum class QrMode : std::uint8_t { Byte, Alphanumeric, Numeric };

struct QrSegmentPlan {
  QrMode mode;
  std::string text;        // UTF-8
  std::size_t count = 0;   // characters; bytes in byte mode
  std::size_t bits = 0;    // with the mode and the group's count indicator

  friend bool operator==(const QrSegmentPlan&, const QrSegmentPlan&) = default;
};

// The least-bits split of `code_points` with the count widths of version group
// `group` (0: versions 1–9, 1: 10–26, 2: 27–40), ties to the mode order byte,
// alphanumeric, numeric. No segments for an empty payload. The caller keeps the
// payload within kQrMaxCodePoints.
std::vector<QrSegmentPlan> optimal_segments(std::u32string_view code_points, int group);

// The symbol of `payload` (UTF-8; an invalid sequence is encoded as U+FFFD) at
// `level` or higher, compacted unless verbatim: the first version group whose
// split fits, its smallest fitting version, the lowest-penalty mask (ties to the
// lowest number). Fails with kQrTooLong when no version holds it.
Result<QrSymbol> encode_qr(std::string_view payload, bool verbatim, mark_base::QrLevel level);

// The drawn symbol's modules (as QrSymbol::modules) redrawn under mask `mask`
// (0-7) with its format bits, so encode_qr scores masks without eight encodes.
std::vector<std::uint8_t> qr_masked_modules(const qrcodegen::QrCode& drawn, int mask);

}  // namespace kolvo::mark
