#include "mark/qr/qr_code.h"

#include <qrcodegen.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"

namespace kolvo::mark {
namespace {

constexpr std::string_view kAlphanumericSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

struct VersionGroup {
  int first;
  int last;
};
constexpr std::array<VersionGroup, 3> kGroups{{{1, 9}, {10, 26}, {27, 40}}};

// Count-indicator widths by group, in the mode order byte, alphanumeric, numeric.
constexpr std::array<std::array<int, 3>, 3> kCountWidths{{{8, 9, 10}, {16, 11, 12}, {16, 13, 14}}};

constexpr std::int64_t kUnreachable = std::numeric_limits<std::int64_t>::max();

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_alphanumeric(char32_t c) { return c < 128 && kAlphanumericSet.find(static_cast<char>(c)) != std::string_view::npos; }

std::size_t utf8_length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

// Sixths of a bit for one code point in a mode, or kUnreachable.
std::int64_t cost_in_mode(char32_t c, int mode) {
  switch (mode) {
    case 0: return 48 * static_cast<std::int64_t>(utf8_length(c));
    case 1: return is_alphanumeric(c) ? 33 : kUnreachable;
    default: return is_digit(c) ? 20 : kUnreachable;
  }
}

std::int64_t up6(std::int64_t x) { return (x + 5) / 6 * 6; }

std::size_t data_bits(QrMode mode, std::size_t count) {
  switch (mode) {
    case QrMode::Numeric: return count / 3 * 10 + (count % 3 == 0 ? 0 : count % 3 == 1 ? 4 : 7);
    case QrMode::Alphanumeric: return count / 2 * 11 + (count % 2) * 6;
    case QrMode::Byte: return count * 8;
  }
  return 0;
}

qrcodegen::QrCode::Ecc ecc_of(QrLevel level) {
  switch (level) {
    case QrLevel::L: return qrcodegen::QrCode::Ecc::LOW;
    case QrLevel::M: return qrcodegen::QrCode::Ecc::MEDIUM;
    case QrLevel::Q: return qrcodegen::QrCode::Ecc::QUARTILE;
    case QrLevel::H: return qrcodegen::QrCode::Ecc::HIGH;
  }
  return qrcodegen::QrCode::Ecc::LOW;
}

QrLevel level_of(qrcodegen::QrCode::Ecc ecc) {
  switch (ecc) {
    case qrcodegen::QrCode::Ecc::LOW: return QrLevel::L;
    case qrcodegen::QrCode::Ecc::MEDIUM: return QrLevel::M;
    case qrcodegen::QrCode::Ecc::QUARTILE: return QrLevel::Q;
    case qrcodegen::QrCode::Ecc::HIGH: return QrLevel::H;
  }
  return QrLevel::L;
}

std::vector<qrcodegen::QrSegment> library_segments(const std::vector<QrSegmentPlan>& plans) {
  std::vector<qrcodegen::QrSegment> segments;
  segments.reserve(plans.size());
  for (const QrSegmentPlan& plan : plans) {
    switch (plan.mode) {
      case QrMode::Numeric: segments.push_back(qrcodegen::QrSegment::makeNumeric(plan.text.c_str())); break;
      case QrMode::Alphanumeric:
        segments.push_back(qrcodegen::QrSegment::makeAlphanumeric(plan.text.c_str()));
        break;
      case QrMode::Byte:
        segments.push_back(qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(plan.text.begin(), plan.text.end())));
        break;
    }
  }
  return segments;
}

}  // namespace

std::string compact_url(std::string_view payload) {
  if (payload.empty() || !is_ascii_letter(payload[0])) return std::string(payload);
  std::size_t scheme_end = 0;
  while (scheme_end < payload.size()) {
    const char c = payload[scheme_end];
    const bool scheme_char = is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!scheme_char) break;
    ++scheme_end;
  }
  if (payload.substr(scheme_end, 3) != "://") return std::string(payload);
  const std::size_t authority_start = scheme_end + 3;
  std::size_t authority_end = payload.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos) authority_end = payload.size();
  const std::string_view authority = payload.substr(authority_start, authority_end - authority_start);
  const std::size_t at = authority.rfind('@');
  const std::size_t host_start = at == std::string_view::npos ? 0 : at + 1;

  std::string out;
  out.reserve(payload.size());
  for (char c : payload.substr(0, authority_start)) out += ascii_upper(c);
  out += authority.substr(0, host_start);
  for (char c : authority.substr(host_start)) out += ascii_upper(c);
  out += payload.substr(authority_end);
  return out;
}

std::vector<QrSegmentPlan> optimal_segments(std::u32string_view code_points, int group) {
  const std::size_t n = code_points.size();
  if (n == 0) return {};
  const std::array<int, 3>& widths = kCountWidths[static_cast<std::size_t>(group)];
  std::array<std::int64_t, 3> head{};
  for (int m = 0; m < 3; ++m) head[static_cast<std::size_t>(m)] = (4 + widths[static_cast<std::size_t>(m)]) * 6;

  // cost[m] for the current code point; back[i][m] the mode of code point i - 1.
  std::array<std::int64_t, 3> cost{};
  std::vector<std::array<std::uint8_t, 3>> back(n);
  for (int m = 0; m < 3; ++m) {
    const std::int64_t own = cost_in_mode(code_points[0], m);
    cost[static_cast<std::size_t>(m)] = own == kUnreachable ? kUnreachable : head[static_cast<std::size_t>(m)] + own;
  }
  for (std::size_t i = 1; i < n; ++i) {
    std::array<std::int64_t, 3> next{};
    for (int m = 0; m < 3; ++m) {
      const std::int64_t own = cost_in_mode(code_points[i], m);
      next[static_cast<std::size_t>(m)] = kUnreachable;
      if (own == kUnreachable) continue;
      std::int64_t best = kUnreachable;
      std::uint8_t from = 0;
      for (int k = 0; k < 3; ++k) {
        const std::int64_t before = cost[static_cast<std::size_t>(k)];
        if (before == kUnreachable) continue;
        const std::int64_t candidate = k == m ? before : up6(before) + head[static_cast<std::size_t>(m)];
        if (candidate < best) {
          best = candidate;
          from = static_cast<std::uint8_t>(k);
        }
      }
      next[static_cast<std::size_t>(m)] = best + own;
      back[i][static_cast<std::size_t>(m)] = from;
    }
    cost = next;
  }
  int last = 0;
  for (int m = 1; m < 3; ++m) {
    const std::int64_t c = cost[static_cast<std::size_t>(m)];
    if (c != kUnreachable && up6(c) < up6(cost[static_cast<std::size_t>(last)])) last = m;
  }
  std::vector<std::uint8_t> modes(n);
  for (std::size_t i = n; i-- > 0;) {
    modes[i] = static_cast<std::uint8_t>(last);
    last = back[i][static_cast<std::size_t>(last)];
  }

  std::vector<QrSegmentPlan> segments;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    QrSegmentPlan plan{static_cast<QrMode>(modes[i]), {}, 0, 0};
    while (j < n && modes[j] == modes[i]) unicode::append_utf8(plan.text, code_points[j++]);
    plan.count = plan.mode == QrMode::Byte ? plan.text.size() : j - i;
    plan.bits = 4 + static_cast<std::size_t>(widths[modes[i]]) + data_bits(plan.mode, plan.count);
    segments.push_back(std::move(plan));
    i = j;
  }
  return segments;
}

Result<QrSymbol> encode_qr(std::string_view payload, bool verbatim, QrLevel level) {
  const std::string prepared = verbatim ? std::string(payload) : compact_url(payload);
  if (unicode::code_point_count(prepared) > kQrMaxCodePoints) return fail(std::string(kQrTooLong));
  const std::u32string code_points = unicode::decode_utf8(prepared);
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    const std::vector<QrSegmentPlan> plans = optimal_segments(code_points, static_cast<int>(g));
    try {
      const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
          library_segments(plans), ecc_of(level), kGroups[g].first, kGroups[g].last, -1, true);
      const int size = code.getSize();
      std::vector<std::uint8_t> modules(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
      for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
          modules[static_cast<std::size_t>(row * size + column)] = code.getModule(column, row) ? 1 : 0;
        }
      }
      return QrSymbol(size, code.getVersion(), level_of(code.getErrorCorrectionLevel()), code.getMask(),
                      std::move(modules));
    } catch (const qrcodegen::data_too_long&) {
      // Too long for every version of this group: the next group has wider counts.
    }
  }
  return fail(std::string(kQrTooLong));
}

}  // namespace kolvo::mark
