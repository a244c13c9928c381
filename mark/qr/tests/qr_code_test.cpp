/*
 * Tests URL compaction, segmentation and encoding, mostly by comparing them with something
 * computed another way. The split is held against an exhaustive search over short texts, the masks
 * and modules against the qrcodegen library, and whole symbols against a separate decoder. Random
 * payloads come from seeded_payload, and check_payload gathers the problems of one payload as
 * text, for both the fixed decoding test and the sweep driven by an environment variable. Tests
 * that skip payloads too long to encode also count what they did check, so they cannot pass by
 * skipping nearly everything.
 */
#include "mark/qr/qr_code.h"

#include <gtest/gtest.h>
#include <qrcodegen.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "mark/qr/qr_modules.h"
#include "mark/qr/tests/qr_decode.h"

namespace kolvo::mark {
namespace qr_code_test {

using mark_base::QrLevel;
using qr_test::decode_qr;
using qr_test::level_letter;

// Includes each segment's header, so the sum compares directly with brute_force_bits.
std::size_t total_bits(const std::vector<QrSegmentPlan>& plans) {
  std::size_t bits = 0;
  for (const QrSegmentPlan& plan : plans) bits += plan.bits;
  return bits;
}

// Group 0, the default, has the narrowest count fields, so a change of mode costs least there.
std::vector<QrSegmentPlan> split(std::string_view text, int group = 0) {
  return optimal_segments(unicode::decode_utf8(text), group);
}

TEST(CompactUrl, SchemeAndHostRaisedOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The unchanged cases each break one condition: no "//" after the colon, no scheme, a single
  // slash, a first character that is a digit, a space or not ASCII, and a space inside the scheme.
  for (Case c : {
           Case{"web+x.1://Ann@Some-Host:8080/Path?q=a#Top", "WEB+X.1://Ann@SOME-HOST:8080/Path?q=a#Top"},
           Case{"web://Some-Host/path", "WEB://SOME-HOST/path"},
           Case{"https://a@b@host.example?x=y", "HTTPS://a@b@HOST.EXAMPLE?x=y"},  // the last "@" ends the user
           Case{"http://host", "HTTP://HOST"},
           Case{"http://hôst.example/é", "HTTP://HôST.EXAMPLE/é"},  // only a to z are raised
           Case{"mailto:ann@example.com", "mailto:ann@example.com"},
           Case{"example.com/path", "example.com/path"},
           Case{"http:/host", "http:/host"},
           Case{"1http://host", "1http://host"},
           Case{" http://host", " http://host"},
           Case{"éhttp://host", "éhttp://host"},
           Case{"ht tp://host", "ht tp://host"},
           Case{"", ""},
       }) {
    EXPECT_EQ(compact_url(c.in), c.out) << c.in;
  }
}

TEST(OptimalSegments, SplitsAndBitsOfWorkedPayloads) {
  using M = QrMode;
  struct Case {
    const char* text;
    int group;
    std::vector<std::pair<M, std::string>> want;
    std::size_t bits;  // 0: not checked
  };
  // A change of mode pays only when it saves more than the extra headers. In group 0, "a12345b"
  // takes 4 + 8 + 56 = 68 bits as bytes but 20 + 31 + 20 = 71 when split; one more digit turns
  // that into 76 against 20 + 34 + 20 = 74. For "a12345678b" the split wins by one bit in group 1
  // (99 against 100) and loses by one in group 2 (101 against 100).
  const std::vector<Case> cases{
      {"WEB://SOME-HOST/path", 0, {{M::Alphanumeric, "WEB://SOME-HOST/"}, {M::Byte, "path"}}, 145},
      {"web://Some-Host/path", 0, {{M::Byte, "web://Some-Host/path"}}, 172},
      {"WEB://SOME-HOST/item/12345678",
       0,
       {{M::Alphanumeric, "WEB://SOME-HOST/"}, {M::Byte, "item/"}, {M::Numeric, "12345678"}},
       0},
      {"a12345b", 0, {{M::Byte, "a12345b"}}, 68},
      {"a123456b", 0, {{M::Byte, "a"}, {M::Numeric, "123456"}, {M::Byte, "b"}}, 74},
      {"ABC/def 12345678", 0, {{M::Byte, "ABC/def "}, {M::Numeric, "12345678"}}, 117},
      {"0123456789", 0, {{M::Numeric, "0123456789"}}, 4 + 10 + 34},
      {"BOX 7/batch 2024-0815",
       0,
       {{M::Alphanumeric, "BOX 7/"}, {M::Byte, "batch"}, {M::Alphanumeric, " 2024-0815"}},
       0},
      // The split depends on the group's count widths.
      {"a123456b", 1, {{M::Byte, "a123456b"}}, 4 + 16 + 64},
      {"a12345678b", 0, {{M::Byte, "a"}, {M::Numeric, "12345678"}, {M::Byte, "b"}}, 0},
      {"a12345678b", 1, {{M::Byte, "a"}, {M::Numeric, "12345678"}, {M::Byte, "b"}}, 0},
      {"a12345678b", 2, {{M::Byte, "a12345678b"}}, 4 + 16 + 80},
      {"é1", 0, {{M::Byte, "é1"}}, 4 + 8 + 24},
  };
  for (const Case& c : cases) {
    const std::vector<QrSegmentPlan> plans = split(c.text, c.group);
    std::vector<std::pair<M, std::string>> got;
    // Mode and text are compared apart from the bits, so a wrong cut shows up even where the total
    // happens to agree.
    for (const QrSegmentPlan& plan : plans) got.emplace_back(plan.mode, plan.text);
    EXPECT_EQ(got, c.want) << c.text << " in group " << c.group;
    if (c.bits != 0) {
      EXPECT_EQ(total_bits(plans), c.bits) << c.text << " in group " << c.group;
    }
  }
  EXPECT_TRUE(split("").empty());
  // A byte segment counts bytes, the other modes characters.
  const std::vector<QrSegmentPlan> accented = split("é");
  ASSERT_EQ(accented.size(), 1u);
  EXPECT_EQ(accented[0].count, 2u);
}

// The least bits over every way to cut the text into runs, each run in its
// cheapest admissible mode: an independent statement of what the split must
// reach.
std::size_t brute_force_bits(const std::u32string& text, int group) {
  static constexpr int kWidths[3][3] = {{8, 9, 10}, {16, 11, 12}, {16, 13, 14}};  // byte, alnum, numeric
  constexpr std::string_view alnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  const std::size_t n = text.size();
  // run[i][j] is the cheapest single segment for characters i to j - 1. The array's size limits
  // the text to 8 characters.
  std::array<std::array<std::size_t, 9>, 8> run{};
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t bytes = 0;
    bool numeric = true, alphanumeric = true;
    for (std::size_t j = i + 1; j <= n; ++j) {
      const char32_t c = text[j - 1];
      // The character's length in UTF-8, since byte mode pays per byte: é counts 2.
      bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      numeric = numeric && c >= U'0' && c <= U'9';
      alphanumeric = alphanumeric && c < 128 && alnum.find(static_cast<char>(c)) != std::string_view::npos;
      const std::size_t count = j - i;
      // Byte mode can hold any character, so it is the starting value; the other two compete only
      // while every character of the run belongs to their set.
      std::size_t best = 4 + kWidths[group][0] + 8 * bytes;
      // Pairs take 11 bits and an odd last character 6, so 5 characters take 2 × 11 + 6 = 28.
      if (alphanumeric) best = std::min(best, 4 + kWidths[group][1] + count / 2 * 11 + count % 2 * 6);
      if (numeric) {
        // Three digits take 10 bits, a remaining one 4 and a remaining two 7, so 8 digits take 20
        // + 7 = 27.
        const std::size_t rest = count % 3 == 0 ? 0 : count % 3 == 1 ? 4 : 7;
        best = std::min(best, 4 + kWidths[group][2] + count / 3 * 10 + rest);
      }
      run[i][j] = best;
    }
  }
  std::size_t least = std::numeric_limits<std::size_t>::max();
  // Bit k - 1 of `cuts` stands for a cut after character k. With n = 3, the value 1 gives the runs
  // [0, 1) and [1, 3). The text must not be empty, or the shift count n - 1 would wrap round.
  for (std::size_t cuts = 0; cuts < (std::size_t{1} << (n - 1)); ++cuts) {
    std::size_t bits = 0, start = 0;
    for (std::size_t k = 1; k <= n; ++k) {
      // The end of the text closes the last run whether or not a bit is set.
      if (k == n || (cuts >> (k - 1) & 1)) {
        bits += run[start][k];
        start = k;
      }
    }
    least = std::min(least, bits);
  }
  return least;
}

TEST(OptimalSegments, BitsEqualTheBruteForceMinimumPerGroup) {
  // Every pattern of cost classes up to 8 characters (a digit; an upper-case
  // letter, space or slash; a lower-case letter; é), each position filled with
  // a random member of its class.
  const std::vector<std::u32string> classes{U"0123456789", U"ABCDEFGHIJKLMNOPQRSTUVWXYZ /",
                                            U"abcdefghijklmnopqrstuvwxyz", U"é"};
  // A fixed seed, so a failing text comes back on the next run.
  std::mt19937 rng(45);
  std::vector<std::u32string> texts;
  // 4 + 16 + … + 4^8 = 87,380 texts, each tried in three groups. Going past 8 would overrun the
  // table in brute_force_bits.
  for (std::size_t length = 1; length <= 8; ++length) {
    std::vector<std::size_t> digit(length, 0);
    for (;;) {
      std::u32string text;
      for (std::size_t d : digit) text += classes[d][rng() % classes[d].size()];
      texts.push_back(text);
      // Counts `digit` up like an odometer in base 4: a position that reaches 4 returns to 0 and
      // carries into the next. A carry out of the last position means every pattern of this length
      // has been made.
      std::size_t k = 0;
      while (k < length && ++digit[k] == classes.size()) digit[k++] = 0;
      if (k == length) break;
    }
  }
  for (const std::u32string& text : texts) {
    for (int group = 0; group < 3; ++group) {
      const std::vector<QrSegmentPlan> plans = optimal_segments(text, group);
      std::string joined;
      for (const QrSegmentPlan& plan : plans) joined += plan.text;
      std::string utf8;
      for (char32_t c : text) unicode::append_utf8(utf8, c);
      // The segments put end to end must give back the text; a low bit count would mean nothing if
      // characters were lost.
      ASSERT_EQ(joined, utf8);
      ASSERT_EQ(total_bits(plans), brute_force_bits(text, group)) << utf8 << " in group " << group;
      // Neighbours of one mode could be merged to save a header, so a least split has none.
      for (std::size_t k = 1; k < plans.size(); ++k) ASSERT_NE(plans[k].mode, plans[k - 1].mode) << utf8;
    }
  }
}

TEST(EncodeQr, VersionsAndLevelsOfWorkedPayloads) {
  struct Case {
    std::string payload;
    bool verbatim;
    QrLevel asked;
    int version;
    QrLevel level;
  };
  // Version 1 at L holds 152 bits. The compacted URL needs 145 and fits; verbatim it needs 172,
  // which takes version 2, where Q has room with 176. Version 40 at L holds 23,648 bits: 2953
  // bytes use 4 + 16 + 23,624 = 23,644 of them, and 7089 digits use 4 + 14 + 23,630, exactly all.
  const std::vector<Case> cases{
      {"", false, QrLevel::L, 1, QrLevel::H},
      {"", true, QrLevel::Q, 1, QrLevel::H},
      {"HI", false, QrLevel::L, 1, QrLevel::H},  // the asked level is a minimum
      {"web://Some-Host/path", false, QrLevel::L, 1, QrLevel::L},
      {"web://Some-Host/path", true, QrLevel::L, 2, QrLevel::Q},
      {std::string(2953, 'x'), false, QrLevel::L, 40, QrLevel::L},
      {std::string(7089, '7'), false, QrLevel::L, 40, QrLevel::L},
  };
  for (const Case& c : cases) {
    auto symbol = encode_qr(c.payload, c.verbatim, c.asked);
    ASSERT_TRUE(symbol) << c.payload.substr(0, 30);
    EXPECT_EQ(symbol->version(), c.version) << c.payload.substr(0, 30);
    EXPECT_EQ(symbol->size(), 4 * c.version + 17);
    EXPECT_EQ(symbol->level(), c.level) << c.payload.substr(0, 30);
    // Only the range is checked here; which mask is right is settled by the comparison with the
    // library below.
    EXPECT_GE(symbol->mask(), 0);
    EXPECT_LE(symbol->mask(), 7);
  }
}

TEST(EncodeQr, PayloadsBeyondVersion40Fail) {
  for (QrLevel level : {QrLevel::L, QrLevel::M, QrLevel::Q, QrLevel::H}) {
    // One byte more than version 40 holds at L, yet well under kQrMaxCodePoints, so this refusal
    // comes from the search for a version and not from the cap.
    auto symbol = encode_qr(std::string(2954, 'x'), false, level);
    ASSERT_FALSE(symbol);
    EXPECT_EQ(symbol.error().message, kQrTooLong);
  }
  // Past the cap the payload is refused before it is segmented at all.
  for (std::string payload : {std::string(7090, '7'), std::string(1'000'000, 'x')}) {
    auto symbol = encode_qr(payload, true, QrLevel::L);
    ASSERT_FALSE(symbol);
    EXPECT_EQ(symbol.error().message, kQrTooLong);
  }
}

TEST(EncodeQr, OutsideTheGridReadsLight) {
  auto symbol = encode_qr("HELLO", false, QrLevel::L);
  ASSERT_TRUE(symbol);
  EXPECT_TRUE(symbol->is_dark(0, 0));  // the finder pattern's corner
  EXPECT_FALSE(symbol->is_dark(-1, 0));
  EXPECT_FALSE(symbol->is_dark(0, symbol->size()));
  const QrSymbolModules matrix(*symbol);
  EXPECT_EQ(matrix.rows(), 21u);
  // The outer corner of the bottom left finder pattern. A row and column swap would go unnoticed
  // here, as the top right corner is dark too.
  EXPECT_TRUE(matrix.dark(20, 0));
  EXPECT_FALSE(matrix.dark(21, 0));
}

// The group of a version and the library's segments of a split, to ask whether
// the version below the chosen one would have held the payload.
int group_of(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }
int group_first(int group) { return group == 0 ? 1 : group == 1 ? 10 : 27; }

bool fits_below(const std::string& prepared, int version, QrLevel level) {
  const int group = group_of(version);
  // The version below belongs to another group with other count widths, so this split says nothing
  // about it. Returning here also keeps the range passed to the library from being empty.
  if (version == group_first(group)) return false;
  std::vector<qrcodegen::QrSegment> segments;
  for (const QrSegmentPlan& plan : optimal_segments(unicode::decode_utf8(prepared), group)) {
    if (plan.mode == QrMode::Numeric) segments.push_back(qrcodegen::QrSegment::makeNumeric(plan.text.c_str()));
    if (plan.mode == QrMode::Alphanumeric)
      segments.push_back(qrcodegen::QrSegment::makeAlphanumeric(plan.text.c_str()));
    if (plan.mode == QrMode::Byte)
      segments.push_back(qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(plan.text.begin(), plan.text.end())));
  }
  // Relies on QrLevel numbering its levels as the library does, from L = 0 to H = 3.
  const auto ecc = static_cast<qrcodegen::QrCode::Ecc>(static_cast<int>(level));
  // The library reports a payload that fits no version in the range by throwing, so the exception
  // is the answer "no" and not a failure of the test.
  try {
    (void)qrcodegen::QrCode::encodeSegments(segments, ecc, group_first(group), version - 1, -1, false);
    return true;
  } catch (const qrcodegen::data_too_long&) {
    return false;
  }
}

std::string seeded_payload(std::mt19937& rng, std::size_t length) {
  // Pieces from every cost class, with characters of one to four UTF-8 bytes, so that mode changes
  // fall at irregular places. Each is whole, valid UTF-8, which check_payload needs in order to
  // compare bytes.
  static const std::vector<std::string> kPieces{"0", "7",  "42",   "A",  "Z",    "q", "x",  " ", "/", ":", "-",
                                                "é", "日", "😀", "\t", "%", "https://", "www.", ".com", "@"};
  std::string out;
  const int style = static_cast<int>(rng() % 4);
  if (style == 0) out = "https://Example.COM/item/";
  while (unicode::code_point_count(out) < length) {
    if (style == 1) {
      out += static_cast<char>('0' + rng() % 10);  // digits
    } else if (style == 2) {
      const char c = static_cast<char>(rng() % 2 ? 'A' + rng() % 26 : 'a' + rng() % 26);  // mixed case
      out += c;
    } else {
      out += kPieces[rng() % kPieces.size()];
    }
  }
  return out;
}

// What is wrong with the symbols of one payload at the four levels, empty when
// nothing: each reads back with an independent decoder, its bytes the
// prepared payload and its level the symbol's, at least the one asked for; the
// version is the group's smallest that holds the split. `decoded` counts the
// symbols read.
std::string check_payload(const std::string& payload, bool verbatim, int& decoded) {
  std::string problems;
  const std::string prepared = verbatim ? payload : compact_url(payload);
  const std::string shown = payload.substr(0, 40) + (verbatim ? " (verbatim)" : "");
  for (QrLevel asked : {QrLevel::L, QrLevel::M, QrLevel::Q, QrLevel::H}) {
    auto symbol = encode_qr(payload, verbatim, asked);
    if (!symbol) {
      // Too long is an accepted outcome, as random payloads may exceed a level's capacity; any
      // other error is a problem.
      if (symbol.error().message != kQrTooLong) problems += shown + ": " + symbol.error().message + "\n";
      continue;
    }
    const std::string where = shown + " at " + level_letter(asked) + ", version " +
                              std::to_string(symbol->version()) + ": ";
    const auto read = decode_qr(*symbol);
    if (!read) {
      problems += where + "does not decode\n";
      continue;
    }
    // Lets the caller require a minimum number of symbols that were really read.
    ++decoded;
    // Compared with the compacted payload, because that is what the symbol carries unless
    // verbatim.
    if (read->bytes != prepared) problems += where + "decodes to other bytes\n";
    if (read->level != level_letter(symbol->level())) problems += where + "decodes at level " + read->level + "\n";
    if (static_cast<int>(symbol->level()) < static_cast<int>(asked)) problems += where + "level lowered\n";
    // Asks at the level requested, not the one the symbol got: the level is raised after the
    // version is chosen, so a smaller version failing at the raised level would prove nothing.
    if (fits_below(prepared, symbol->version(), asked)) problems += where + "a smaller version holds it\n";
  }
  return problems;
}

// The library takes x before y. With y in the outer loop the result is row by row from the top,
// the order of QrSymbol::modules.
std::vector<std::uint8_t> library_modules(const qrcodegen::QrCode& code) {
  const int size = code.getSize();
  std::vector<std::uint8_t> out;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) out.push_back(code.getModule(x, y) ? 1 : 0);
  }
  return out;
}

// Every version and level: a symbol drawn with mask 0 and then re-masked is,
// module for module, the library's symbol drawn with that mask (the function
// patterns, alignment centres, version and format bits all left alone).
TEST(EncodeQr, RemaskingASymbolDrawsTheLibrarysSymbolOfThatMask) {
  std::mt19937 rng(40);
  const qrcodegen::QrCode::Ecc levels[] = {qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::Ecc::MEDIUM,
                                           qrcodegen::QrCode::Ecc::QUARTILE, qrcodegen::QrCode::Ecc::HIGH};
  for (int version = 1; version <= 40; ++version) {
    // Each version is drawn at one level, in turn: version 1 at medium, version 4 at low. Every
    // level thus meets ten versions.
    const qrcodegen::QrCode::Ecc ecc = levels[version % 4];
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(version) * 3);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng());
    const std::vector<qrcodegen::QrSegment> segments{qrcodegen::QrSegment::makeBytes(bytes)};
    // Both version bounds are the same and raising the level is off, so the library's symbols
    // differ from this one in nothing but the mask.
    const auto drawn = qrcodegen::QrCode::encodeSegments(segments, ecc, version, version, 0, false);
    for (int mask = 0; mask < 8; ++mask) {
      const auto library = qrcodegen::QrCode::encodeSegments(segments, ecc, version, version, mask, false);
      const std::vector<std::uint8_t> ours = qr_masked_modules(drawn, mask);
      const std::vector<std::uint8_t> theirs = library_modules(library);
      ASSERT_EQ(ours.size(), theirs.size());
      std::string differ;
      for (std::size_t k = 0; k < ours.size(); ++k) {
        if (ours[k] != theirs[k]) {
          // Collects every differing module, as x (the remainder) and y (the quotient), so the
          // message shows which pattern was disturbed.
          differ += " (" + std::to_string(k % drawn.getSize()) + ", " + std::to_string(k / drawn.getSize()) + ")";
        }
      }
      EXPECT_EQ(differ, "") << "version " << version << ", mask " << mask << ": the modules at x, y differ";
    }
  }
}

// The mask encode_qr picks is the library's own choice, symbol for symbol,
// over payloads reaching every version group, mode and level.
TEST(EncodeQr, TheMaskChosenIsTheLibrarysChoice) {
  std::mt19937 rng(7);
  int compared = 0;
  for (int k = 0; k < 160; ++k) {
    // The remainder that allows long payloads also selects level L below, the level with the most
    // room, so few payloads have to be skipped.
    const std::size_t length = 1 + rng() % (k % 4 == 0 ? 2900 : 300);
    const std::string payload = seeded_payload(rng, length);
    const QrLevel level = static_cast<QrLevel>(k % 4);
    auto symbol = encode_qr(payload, true, level);
    if (!symbol) continue;
    const int group = group_of(symbol->version());
    std::vector<qrcodegen::QrSegment> segments;
    for (const QrSegmentPlan& plan : optimal_segments(unicode::decode_utf8(payload), group)) {
      if (plan.mode == QrMode::Numeric) segments.push_back(qrcodegen::QrSegment::makeNumeric(plan.text.c_str()));
      if (plan.mode == QrMode::Alphanumeric)
        segments.push_back(qrcodegen::QrSegment::makeAlphanumeric(plan.text.c_str()));
      if (plan.mode == QrMode::Byte)
        segments.push_back(qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(plan.text.begin(), plan.text.end())));
    }
    const auto ecc = static_cast<qrcodegen::QrCode::Ecc>(static_cast<int>(level));
    // Given the same segments, the group's version range, an automatic mask (-1) and raising of
    // the level (true), the library makes every choice itself, and the whole symbol can be
    // compared.
    const auto library = qrcodegen::QrCode::encodeSegments(segments, ecc, group_first(group),
                                                           group == 0 ? 9 : group == 1 ? 26 : 40, -1, true);
    EXPECT_EQ(symbol->version(), library.getVersion()) << payload.substr(0, 40);
    EXPECT_EQ(symbol->mask(), library.getMask()) << payload.substr(0, 40);
    EXPECT_EQ(symbol->modules(), library_modules(library)) << payload.substr(0, 40);
    ++compared;
  }
  // At least 141 of the 160 payloads must have been compared, which bounds how many the skip above
  // may drop.
  EXPECT_GT(compared, 140);
}

TEST(EncodeQr, ZxingDecodesEverySymbol) {
  std::mt19937 rng(2953);
  std::vector<std::pair<std::string, bool>> payloads{
      {"", false},
      {"kolvo.app/maker", false},
      {"https://kolvo.app/maker", false},
      {"web://Some-Host/path", true},
      {"BOX 7/batch 2024-0815", false},
      {std::string(2953, 'x'), false},
  };
  for (std::size_t length : {1u, 5u, 17u, 40u, 90u, 200u, 400u, 700u, 1200u, 1800u, 2500u}) {
    payloads.emplace_back(seeded_payload(rng, length), rng() % 2 == 0);
  }
  int decoded = 0;
  for (const auto& [payload, verbatim] : payloads) EXPECT_EQ(check_payload(payload, verbatim, decoded), "");
  // 17 payloads at four levels give at most 68 symbols. Some are too long at the higher levels:
  // 2953 bytes fit at L alone.
  EXPECT_GT(decoded, 50);
}

// The long sweep (not in CI): KOLVO_QR_SEEDS=first:count, one payload per seed
// of a length up to 2953 code points.
TEST(EncodeQrRange, SeedsFromTheEnvironment) {
  const char* range = std::getenv("KOLVO_QR_SEEDS");
  // Skipped, not passed, when the variable is unset, so a report shows that the sweep did not run.
  if (range == nullptr) GTEST_SKIP() << "set KOLVO_QR_SEEDS=first:count to run";
  unsigned long long first = 0, count = 0;
  ASSERT_EQ(std::sscanf(range, "%llu:%llu", &first, &count), 2) << "KOLVO_QR_SEEDS=first:count";
  std::uint64_t failing = 0;
  int decoded = 0;
  for (unsigned long long seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    // About one seed in four may be long; the rest stay within 200, where symbols are quick to
    // check.
    const std::size_t length = 1 + rng() % (rng() % 4 == 0 ? 2953 : 200);
    const std::string payload = seeded_payload(rng, length);
    const std::string problems = check_payload(payload, rng() % 2 == 0, decoded);
    // A failing seed does not stop the sweep. Its number is printed, and KOLVO_QR_SEEDS=seed:1
    // runs it again alone.
    if (problems.empty()) continue;
    ++failing;
    std::printf("seed %llu\n%s", seed, problems.c_str());
  }
  std::printf("%llu seeds from %llu: %llu failing, %d symbols decoded\n", count, first,
              static_cast<unsigned long long>(failing), decoded);
  EXPECT_EQ(failing, 0u);
}

}  // namespace
}  // namespace kolvo::mark
