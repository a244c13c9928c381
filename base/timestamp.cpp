/*
 * Turns a date-time text into seconds and nanoseconds counted from 1970 in UTC. One Scan moves
 * left to right over the text, and the first step that fails leaves its reason there and ends the
 * parse. The date and time fields are range-checked only once the whole shape has matched, and the
 * day count runs last, on checked values.
 */
#include "base/timestamp.h"

#include <string>

namespace kolvo {

namespace {

bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1 to 12, as it indexes the table directly.
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar),
// after Howard Hinnant's days_from_civil.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day at the very end: January and February
  // belong to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted to round down: -1 gives era -1,
  // not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and
  // doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

class Scan {
 public:
  explicit Scan(std::string_view text) : text_(text) {}
  std::string why;

  bool at_end() const { return at_ >= text_.size(); }
  // `count` digits as a number, or false with the reason.
  bool digits(int count, int& out) {
    out = 0;
    for (int i = 0; i < count; ++i) {
      if (at_end()) return stop("it ends early");
      const char c = text_[at_];
      if (c < '0' || c > '9') return stop(out_of_place());
      out = out * 10 + (c - '0');
      ++at_;
    }
    return true;
  }
  bool literal(char a, char b = 0) {
    if (at_end()) return stop("it ends early");
    const char c = text_[at_];
    if (c != a && (b == 0 || c != b)) return stop(out_of_place());
    ++at_;
    return true;
  }
  // The NUL given at the end matches no expected character, so callers can compare without testing
  // for the end first.
  char peek() const { return at_end() ? '\0' : text_[at_]; }
  void advance() { ++at_; }
  bool stop(std::string reason) {
    why = std::move(reason);
    return false;
  }
  std::string out_of_place() const { return "the character at byte " + std::to_string(at_ + 1) + " is out of place"; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

Result<Timestamp> parse_rfc3339(std::string_view text) {
  Scan in(text);
  auto refused = [&](std::string_view why) {
    return fail("the timestamp \"" + std::string(text.substr(0, 64)) +
                "\" is not an RFC 3339 date-time with a UTC offset: " + std::string(why));
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!in.digits(4, year) || !in.literal('-') || !in.digits(2, month) || !in.literal('-') || !in.digits(2, day) ||
      !in.literal('T', 't') || !in.digits(2, hour) || !in.literal(':') || !in.digits(2, minute) ||
      !in.literal(':') || !in.digits(2, second))
    return refused(in.why);
  std::uint32_t nanos = 0;
  if (in.peek() == '.') {
    in.advance();
    int count = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
      // Nine digits reach at most 999999999, which fits 32 bits; the count is tested before a
      // tenth is added.
      if (++count > 9) return refused("it has more than nine fraction digits");
      nanos = nanos * 10 + static_cast<std::uint32_t>(in.peek() - '0');
      in.advance();
    }
    if (count == 0) return refused(in.at_end() ? "it ends early" : in.out_of_place());
    // Scales the fraction to nanoseconds: ".25" leaves 25 after two digits, and seven more factors
    // of ten make 250000000.
    for (int pad = count; pad < 9; ++pad) nanos *= 10;
  }
  int offset_minutes = 0;
  if (in.at_end()) return refused("it has no UTC offset");
  if (in.peek() == 'Z' || in.peek() == 'z') {
    in.advance();
  } else if (in.peek() == '+' || in.peek() == '-') {
    const int sign = in.peek() == '-' ? -1 : 1;
    in.advance();
    int offset_hour = 0, offset_minute = 0;
    if (!in.digits(2, offset_hour) || !in.literal(':') || !in.digits(2, offset_minute)) return refused(in.why);
    if (offset_hour > 23 || offset_minute > 59) return refused("its UTC offset is out of range");
    // The sign covers hours and minutes alike: "-01:30" is -90.
    offset_minutes = sign * (offset_hour * 60 + offset_minute);
  } else {
    return refused(in.out_of_place());
  }
  if (!in.at_end()) return refused(in.out_of_place());
  // The month is tested before days_in_month uses it.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return refused("a field is out of range");
  // Local time minus its offset is UTC: 09:08 at +02:00 becomes 07:08.
  const std::int64_t seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                               std::int64_t{offset_minutes} * 60;
  return Timestamp{seconds, nanos};
}

}  // namespace kolvo
