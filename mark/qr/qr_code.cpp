#include "mark/qr/qr_code.h"

#include <qrcodegen.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"

namespace kolvo::mark {
namespace {

using mark_base::QrLevel;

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

// The mask search, done on a flat grid. The library scores each of the eight
// masks by walking its own grid of bit vectors through checked accessors,
// which was most of an encoding's time; here the symbol is drawn once with
// mask 0, its data modules unmasked, and each mask applied and scored with
// the library's rules (the same runs, blocks, finder-like patterns and
// balance, the same weights, the lowest score winning and ties going to the
// lower mask), so the symbol chosen is the library's own.
class MaskSearch {
 public:
  MaskSearch(const qrcodegen::QrCode& drawn, int format_bits_of_level)
      : size_(drawn.getSize()), level_bits_(format_bits_of_level) {
    const std::size_t n = static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_);
    function_.assign(n, 0);
    grid_.assign(n, 0);
    mark_function_modules(drawn.getVersion());
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        std::uint8_t dark = drawn.getModule(x, y) ? 1 : 0;
        if (!function_[at(x, y)]) {
          data_.push_back(DataModule{at(x, y), x, y});
          if ((x + y) % 2 == 0) dark ^= 1;  // mask 0 undone
        }
        grid_[at(x, y)] = dark;
      }
    }
    for (int i = 1; i < size_; ++i) put(inner_starts_, i, true);
    for (int i = 0; i + 1 < size_; ++i) put(block_corners_, i, true);
  }

  // Whether mask `mask` flips the module at (x, y).
  static bool flips(int mask, int x, int y) {
    switch (mask) {
      case 0: return (x + y) % 2 == 0;
      case 1: return y % 2 == 0;
      case 2: return x % 3 == 0;
      case 3: return (x + y) % 3 == 0;
      case 4: return (x / 3 + y / 2) % 2 == 0;
      case 5: return x * y % 2 + x * y % 3 == 0;
      case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
      default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
  }

  // The grid under mask `mask`, its format bits drawn.
  std::vector<std::uint8_t> masked_grid(int mask) const {
    std::vector<std::uint8_t> out = grid_;
    for (const DataModule& m : data_) {
      if (flips(mask, m.x, m.y)) out[m.index] ^= 1;
    }
    for_format_bits(mask, [&](int x, int y, bool dark) { out[at(x, y)] = dark ? 1 : 0; });
    return out;
  }

  // The lowest-scoring mask and its grid. The masks are scored on the grid
  // packed a bit per module, by rows and by columns: each mask is a few XORs
  // a line, and each line's runs start where a bit differs from the one
  // before it.
  std::pair<int, std::vector<std::uint8_t>> best() const {
    const Packed base = packed(grid_);
    int best_mask = 0;
    long best_score = std::numeric_limits<long>::max();
    for (int mask = 0; mask < 8; ++mask) {
      const long score = penalty(masked(base, mask));
      if (score < best_score) {
        best_score = score;
        best_mask = mask;
      }
    }
    return {best_mask, masked_grid(best_mask)};
  }

 private:
  std::size_t at(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) + x; }

  void mark(int x, int y) {
    if (x >= 0 && y >= 0 && x < size_ && y < size_) function_[at(x, y)] = 1;
  }

  void mark_function_modules(int version) {
    for (int i = 0; i < size_; ++i) {
      mark(6, i);
      mark(i, 6);
    }
    // Finders with their separators (8 × 8 in each corner) and the format
    // areas beside them (row and column 8).
    for (int a = 0; a < 9; ++a) {
      for (int b = 0; b < 8; ++b) {
        mark(b, a);
        mark(a, b);
        mark(size_ - 1 - b, a);
        mark(a, size_ - 1 - b);
      }
    }
    mark(8, 8);
    const std::vector<int> centres = alignment_centres(version);
    const std::size_t count = centres.size();
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = 0; j < count; ++j) {
        if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0)) continue;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) mark(centres[i] + dx, centres[j] + dy);
        }
      }
    }
    if (version >= 7) {
      for (int i = 0; i < 18; ++i) {
        const int a = size_ - 11 + i % 3;
        const int b = i / 3;
        mark(a, b);
        mark(b, a);
      }
    }
  }

  std::vector<int> alignment_centres(int version) const {
    if (version == 1) return {};
    const int count = version / 7 + 2;
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> out(static_cast<std::size_t>(count));
    out[0] = 6;
    for (int i = count - 1, pos = size_ - 7; i >= 1; --i, pos -= step) out[static_cast<std::size_t>(i)] = pos;
    return out;
  }

  // Each module of the format bits of `mask` as `set(x, y, dark)`.
  template <class Set>
  void for_format_bits(int mask, Set&& set) const {
    const int data = level_bits_ << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    const auto bit = [&](int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i) set(8, i, bit(i));
    set(8, 7, bit(6));
    set(8, 8, bit(7));
    set(7, 8, bit(8));
    for (int i = 9; i < 15; ++i) set(14 - i, 8, bit(i));
    for (int i = 0; i < 8; ++i) set(size_ - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i) set(8, size_ - 15 + i, bit(i));
    set(8, size_ - 8, true);
  }

  // A line of at most 177 modules, a bit each, the first module the lowest bit.
  using Line = std::array<std::uint64_t, 3>;
  struct Packed {
    std::vector<Line> rows;       // row y: bit x
    std::vector<Line> columns;    // column x: bit y
    std::vector<Line> data_rows;  // the modules masks apply to, likewise
    std::vector<Line> data_columns;
  };

  static void put(Line& line, int i, bool value) {
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    std::uint64_t& word = line[static_cast<std::size_t>(i >> 6)];
    word = value ? word | bit : word & ~bit;
  }
  static bool get(const Line& line, int i) { return (line[static_cast<std::size_t>(i >> 6)] >> (i & 63) & 1) != 0; }

  Packed packed(const std::vector<std::uint8_t>& g) const {
    const auto side = static_cast<std::size_t>(size_);
    Packed out{std::vector<Line>(side), std::vector<Line>(side), std::vector<Line>(side), std::vector<Line>(side)};
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        if (g[at(x, y)] != 0) {
          put(out.rows[static_cast<std::size_t>(y)], x, true);
          put(out.columns[static_cast<std::size_t>(x)], y, true);
        }
      }
    }
    for (const DataModule& m : data_) {
      put(out.data_rows[static_cast<std::size_t>(m.y)], m.x, true);
      put(out.data_columns[static_cast<std::size_t>(m.x)], m.y, true);
    }
    return out;
  }

  // The modules each mask flips along a row (bit x of row y's line, by y
  // modulo 12, as every mask repeats down the columns every 12 rows) or along
  // a column (bit y of column x's line, by x modulo 12), for lines of up to
  // 192 modules.
  using FlipTable = std::array<std::array<Line, 12>, 8>;
  static FlipTable flip_table(bool along_columns) {
    FlipTable out{};
    for (int mask = 0; mask < 8; ++mask) {
      for (int phase = 0; phase < 12; ++phase) {
        Line& line = out[static_cast<std::size_t>(mask)][static_cast<std::size_t>(phase)];
        for (int i = 0; i < 192; ++i) put(line, i, along_columns ? flips(mask, phase, i) : flips(mask, i, phase));
      }
    }
    return out;
  }
  static const FlipTable& flip_lines() {
    static const FlipTable table = flip_table(false);
    return table;
  }
  static const FlipTable& flip_columns() {
    static const FlipTable table = flip_table(true);
    return table;
  }

  // The packed grid under mask `mask`, its format bits drawn (rows and
  // columns only: the data lines are the base's).
  Packed masked(const Packed& base, int mask) const {
    Packed out{base.rows, base.columns, {}, {}};
    const auto& row_flips = flip_lines()[static_cast<std::size_t>(mask)];
    const auto& column_flips = flip_columns()[static_cast<std::size_t>(mask)];
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
      const Line& rf = row_flips[i % 12];
      const Line& cf = column_flips[i % 12];
      for (std::size_t w = 0; w < 3; ++w) {
        out.rows[i][w] ^= rf[w] & base.data_rows[i][w];
        out.columns[i][w] ^= cf[w] & base.data_columns[i][w];
      }
    }
    for_format_bits(mask, [&](int x, int y, bool dark) {
      put(out.rows[static_cast<std::size_t>(y)], x, dark);
      put(out.columns[static_cast<std::size_t>(x)], y, dark);
    });
    return out;
  }

  // Run lengths of the last seven runs, the newest first, as the library keeps them.
  using History = std::array<int, 7>;

  void add_history(int run, History& history) const {
    if (history[0] == 0) run += size_;  // the light border before the first run
    for (std::size_t i = history.size() - 1; i > 0; --i) history[i] = history[i - 1];
    history[0] = run;
  }

  static int count_patterns(const History& h) {
    const int n = h[1];
    const bool core = n > 0 && h[2] == n && h[3] == n * 3 && h[4] == n && h[5] == n;
    return (core && h[0] >= n * 4 && h[6] >= n ? 1 : 0) + (core && h[6] >= n * 4 && h[0] >= n ? 1 : 0);
  }

  int terminate_and_count(bool colour, int run, History& history) const {
    if (colour) {
      add_history(run, history);
      run = 0;
    }
    run += size_;  // the light border after the last run
    add_history(run, history);
    return count_patterns(history);
  }

  // One line of the grid: same-colour runs and finder-like patterns, taken
  // run by run. The runs' starts are the bits that differ from the one before,
  // so the scan has no branch the random modules defeat; a run of n >= 5 costs
  // n - 2 (3 at its fifth module, 1 for each after), and the history of the
  // library's scan starts with a light run (empty when the line opens dark).
  long line_penalty(const Line& line) const {
    Line starts{};
    for (std::size_t w = 0; w < 3; ++w) {
      starts[w] = line[w] ^ (line[w] << 1 | (w > 0 ? line[w - 1] >> 63 : 0));
    }
    // No run starts at the first module, nor past the last one.
    for (std::size_t w = 0; w < 3; ++w) starts[w] &= inner_starts_[w];
    long result = 0;
    bool colour = false;
    int run = 0;
    int begin = 0;
    History history{};
    const auto close_run = [&](int end) {
      const int length = end - begin;
      const bool dark = get(line, begin);
      result += length >= 5 ? length - 2 : 0;
      if (dark == colour) {
        run += length;  // the line opens light: its first run continues the empty one
      } else {
        add_history(run, history);
        if (!colour) result += count_patterns(history) * 40;
        colour = dark;
        run = length;
      }
      begin = end;
    };
    for (std::size_t word = 0; word < starts.size(); ++word) {
      for (std::uint64_t bits = starts[word]; bits != 0; bits &= bits - 1) {
        close_run(static_cast<int>(word * 64) + std::countr_zero(bits));
      }
    }
    close_run(size_);
    return result + terminate_and_count(colour, run, history) * 40;
  }

  long penalty(const Packed& g) const {
    long result = 0;
    for (std::size_t i = 0; i < g.rows.size(); ++i) result += line_penalty(g.rows[i]) + line_penalty(g.columns[i]);
    // Blocks of four of one colour: a module equal to the one after it, to
    // the one below and to the one below that one's next.
    long blocks = 0;
    for (std::size_t y = 0; y + 1 < g.rows.size(); ++y) {
      const Line& row = g.rows[y];
      const Line& below = g.rows[y + 1];
      for (std::size_t w = 0; w < 3; ++w) {
        const std::uint64_t row_next = row[w] >> 1 | (w < 2 ? row[w + 1] << 63 : 0);
        const std::uint64_t below_next = below[w] >> 1 | (w < 2 ? below[w + 1] << 63 : 0);
        const std::uint64_t same = ~(row[w] ^ row_next) & ~(row[w] ^ below[w]) & ~(below[w] ^ below_next);
        blocks += std::popcount(same & block_corners_[w]);
      }
    }
    result += blocks * 3;
    long dark = 0;
    for (const Line& row : g.rows) dark += std::popcount(row[0]) + std::popcount(row[1]) + std::popcount(row[2]);
    const long total = static_cast<long>(size_) * size_;
    const long k = (std::labs(dark * 20 - total * 10) + total - 1) / total - 1;
    return result + k * 10;
  }

  struct DataModule {
    std::size_t index;
    int x;
    int y;
  };

  int size_;
  int level_bits_;
  std::vector<std::uint8_t> function_;
  std::vector<std::uint8_t> grid_;  // data modules unmasked, function modules as drawn
  std::vector<DataModule> data_;    // the modules masks apply to, row by row
  Line inner_starts_{};             // the modules 1 ... size - 1 of a line
  Line block_corners_{};            // the modules 0 ... size - 2 of a line
};

int format_bits_of(qrcodegen::QrCode::Ecc ecc) {
  switch (ecc) {
    case qrcodegen::QrCode::Ecc::LOW: return 1;
    case qrcodegen::QrCode::Ecc::MEDIUM: return 0;
    case qrcodegen::QrCode::Ecc::QUARTILE: return 3;
    case qrcodegen::QrCode::Ecc::HIGH: return 2;
  }
  return 1;
}

}  // namespace

std::vector<std::uint8_t> qr_masked_modules(const qrcodegen::QrCode& drawn, int mask) {
  return MaskSearch(drawn, format_bits_of(drawn.getErrorCorrectionLevel())).masked_grid(mask);
}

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
      // Drawn with mask 0 only: the search below picks the mask.
      const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
          library_segments(plans), ecc_of(level), kGroups[g].first, kGroups[g].last, 0, true);
      auto [mask, modules] = MaskSearch(code, format_bits_of(code.getErrorCorrectionLevel())).best();
      return QrSymbol(code.getSize(), code.getVersion(), level_of(code.getErrorCorrectionLevel()), mask,
                      std::move(modules));
    } catch (const qrcodegen::data_too_long&) {
      // Too long for every version of this group: the next group has wider counts.
    }
  }
  return fail(std::string(kQrTooLong));
}

}  // namespace kolvo::mark
