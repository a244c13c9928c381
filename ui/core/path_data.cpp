/*
 * Reads path text in one pass and turns it into flat coordinate lists, one per move command that
 * is followed by drawing. The run loop picks a command, explicit or repeated, and execute reads
 * its numbers and appends points to the polyline in progress. All steps share the read position,
 * the current point and the start of the outline, so relative commands depend on every command
 * before them. Arcs add their inner points first and leave the end point to execute.
 */
#include "ui/core/path_data.h"

#include <cmath>
#include <numbers>

#include "base/unicode.h"
#include "ui/core/class_words.h"
#include "ui/core/decimal_text.h"

namespace kolvo::ui {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Reader {
 public:
  Reader(std::string_view text, double tolerance) : text_(text), tolerance_(tolerance) {}

  Result<std::vector<PathPolyline>> run() {
    while (auto c = peek()) {
      char command = 0;
      if (is_ascii_letter(*c)) {
        command = *c;
        ++pos_;
      } else if (!previous_) {
        return fail("path data does not start with a command: " + std::string(text_));
      } else if (*previous_ == 'Z' || *previous_ == 'z') {
        // A close reads no number, so repeating it would never move on.
        return fail("expected a command at " + std::to_string(pos_) + " in " + std::string(text_));
      } else {
        command = *previous_;
      }
      // A repeated command consumes nothing itself; progress comes from the numbers it reads, and
      // a missing number ends the run with an error.
      KOLVO_TRY_STATUS(execute(command));
    }
    // The last outline has no following move to finish it, so it is stored here.
    end_polyline();
    return std::move(done_);
  }

 private:
  // Skips commas and Unicode white space for good, then returns the next byte without consuming
  // it. Any run of separators counts as one, so "1,,2" reads as 1 and 2.
  std::optional<char> peek() {
    while (pos_ < text_.size()) {
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      const auto [c, length] = code_point_at(text_, pos_);
      if (!unicode::is_white_space(c)) return text_[pos_];
      pos_ += length;
    }
    return std::nullopt;
  }

  // Takes the longest number at the read position, so neighbours need no separator: "5-3" gives 5
  // and -3, and "1.5.5" gives 1.5 and .5.
  Result<double> number() {
    if (!peek()) return fail("path data ends mid-command: " + std::string(text_));
    const std::size_t start = pos_;
    std::size_t i = start;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    std::size_t mantissa_digits = 0;
    while (i < text_.size() && is_digit(text_[i])) ++i, ++mantissa_digits;
    if (i < text_.size() && text_[i] == '.') {
      ++i;
      while (i < text_.size() && is_digit(text_[i])) ++i, ++mantissa_digits;
    }
    // Digits on either side of the point will do, so "5." and ".5" pass, while a lone sign or
    // point fails.
    if (mantissa_digits == 0) {
      return fail("expected a number at " + std::to_string(start) + " in " + std::string(text_));
    }
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ++j;
      // The exponent is taken only when a digit follows it. In "12e+" the number is 12 and reading
      // resumes at the e, which is then treated as a command.
      if (j < text_.size() && is_digit(text_[j])) {
        while (j < text_.size() && is_digit(text_[j])) ++j;
        i = j;
      }
    }
    pos_ = i;
    return decimal_value(text_.substr(start, i - start));
  }

  // Also moves the current point, which the next relative command, H, V or arc starts from.
  void append(double x, double y) {
    current_.push_back(x);
    current_.push_back(y);
    x_ = x;
    y_ = y;
  }

  void end_polyline() {
    // Four values are two points; a move with nothing drawn after it leaves one point and is
    // dropped.
    if (current_.size() >= 4) done_.push_back(std::move(current_));
    current_.clear();
  }

  Status execute(char command) {
    const bool relative = command >= 'a';
    const char upper = relative ? static_cast<char>(command - 32) : command;
    previous_ = command;
    switch (upper) {
      case 'M': {
        end_polyline();
        KOLVO_TRY(double x, number());
        KOLVO_TRY(double y, number());
        if (relative) x += x_, y += y_;
        append(x, y);
        start_x_ = x;
        start_y_ = y;
        // Further pairs after a move are lines, so "M0 0 10 0" draws to (10, 0) instead of
        // starting a second outline.
        previous_ = relative ? 'l' : 'L';
        return {};
      }
      case 'L': {
        KOLVO_TRY(double x, number());
        KOLVO_TRY(double y, number());
        if (relative) x += x_, y += y_;
        append(x, y);
        return {};
      }
      case 'H': {
        KOLVO_TRY(double x, number());
        append(relative ? x + x_ : x, y_);
        return {};
      }
      case 'V': {
        KOLVO_TRY(double y, number());
        append(x_, relative ? y + y_ : y);
        return {};
      }
      case 'Z':
        // The current point returns to the start too, so a relative move after a close is measured
        // from there.
        append(start_x_, start_y_);
        return {};
      case 'A': {
        double v[7];
        for (double& value : v) {
          KOLVO_TRY(value, number());
        }
        double x = v[5], y = v[6];
        if (relative) x += x_, y += y_;
        // The arc must be cut before the append below, since it reads the current point as its
        // start.
        arc(v[0], v[1], v[2], v[3] != 0.0, v[4] != 0.0, x, y);
        append(x, y);
        return {};
      }
      default:
        return fail("unsupported path command " + std::string(1, command));
    }
  }

  static double midpoint(double a, double b) {
    constexpr double half_max = 8.988465674311579e307;
    // The plain sum could overflow once either value exceeds half the largest double, so large
    // values are halved before they are added.
    return std::abs(a) <= half_max && std::abs(b) <= half_max ? (a + b) / 2 : a / 2 + b / 2;
  }

  // The intermediate points of an arc from the current point to (x2, y2),
  // by the endpoint-to-centre conversion of the SVG implementation notes.
  void arc(double rx, double ry, double rotation, bool large, bool sweep, double x2, double y2) {
    const double x1 = x_, y1 = y_;
    // These cases would divide by zero further down. With no inner points added, the caller's end
    // point makes the arc a straight line.
    if (rx == 0.0 || ry == 0.0 || (x1 == x2 && y1 == y2)) return;
    const double phi = rotation * 0.017453292519943295;
    const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
    const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    const double x1p = cos_phi * dx + sin_phi * dy;
    const double y1p = -sin_phi * dx + cos_phi * dy;
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // Radii too short to span the end points are scaled up until they just reach. From (0, 0) to
    // (4, 0) with both radii 1, lambda is 4, so both become 2 and the centre is (2, 0).
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    // After that scaling, rounding can push the numerator slightly below zero, which would make
    // the root NaN.
    double k = std::sqrt(std::max(0.0, (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) /
                                           (rx2 * y1p * y1p + ry2 * x1p * x1p)));
    if (large == sweep) k = -k;
    const double cxp = k * rx * y1p / ry;
    const double cyp = -k * ry * x1p / rx;
    const double cx = cos_phi * cxp - sin_phi * cyp + midpoint(x1, x2);
    const double cy = sin_phi * cxp + cos_phi * cyp + midpoint(y1, y2);
    const double theta1 = std::atan2((y1p - cyp) / ry, (x1p - cxp) / rx);
    double delta = std::atan2((-y1p - cyp) / ry, (-x1p - cxp) / rx) - theta1;
    constexpr double two_pi = 2 * std::numbers::pi;
    // The raw difference lies between minus and plus a full turn; the sweep flag decides its sign.
    // With sweep set, -90 degrees becomes 270.
    if (sweep && delta < 0) delta += two_pi;
    if (!sweep && delta > 0) delta -= two_pi;
    const double r = std::max(rx, ry);
    // The angle whose chord has a sagitta of exactly the tolerance. For radius 10 and tolerance
    // 0.1 it is about 0.283 radians, so a half circle needs 11.1 steps, rounded up to 12 chords.
    const double step = tolerance_ >= r ? std::numbers::pi / 2 : 2 * std::acos(1 - tolerance_ / r);
    const double wanted = std::abs(delta) / step;
    std::size_t n = kMaxChordsPerArc;
    // A zero step makes the quotient infinite or NaN; the test comes before the cast because
    // converting such a value to an integer is undefined.
    if (std::isfinite(wanted) && wanted < static_cast<double>(kMaxChordsPerArc)) {
      n = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(wanted)));
    }
    for (std::size_t i = 1; i < n; ++i) {
      const double theta = theta1 + delta * static_cast<double>(i) / static_cast<double>(n);
      const double ct = std::cos(theta), st = std::sin(theta);
      current_.push_back(cx + cos_phi * rx * ct - sin_phi * ry * st);
      current_.push_back(cy + sin_phi * rx * ct + cos_phi * ry * st);
    }
  }

  std::string_view text_;
  double tolerance_;
  std::size_t pos_ = 0;
  double x_ = 0, y_ = 0, start_x_ = 0, start_y_ = 0;
  std::optional<char> previous_;
  PathPolyline current_;
  std::vector<PathPolyline> done_;
};

}  // namespace

Result<std::vector<PathPolyline>> parse_path_data(std::string_view text, double tolerance) {
  return Reader(text, tolerance).run();
}

}  // namespace kolvo::ui
