/*
 * Exercises the SVG artwork reader end to end: text or a file goes in, and either a shared piece
 * of geometry or one exact refusal sentence comes out. The small helpers build a document, parse
 * it and hand back the piece or the message, so that a test can compare whole sentences. Parsed
 * pieces stay in a memo that outlives a single call, so tests that depend on it give their texts
 * distinct ids or empty it first. The later tests push size, inheritance, memo and cancellation
 * limits with generated drawings.
 */
#include "mark/svg_art.h"
#include "base/cancellation.h"
#include "mark/art_fit.h"
#include "mark/decal_art.h"
#include "mark/memo_cache.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kolvo::mark {
namespace svg_art_test {

namespace fs = std::filesystem;

// Returns null after recording a failure, with the reader's message and the text. Callers that
// dereference the result at once therefore rely on the text being readable.
std::shared_ptr<const ArtPiece> art_ok(const std::string& text) {
  auto piece = parse_svg_art(text);
  EXPECT_TRUE(piece) << (piece ? "" : piece.error().message) << "\n" << text;
  return piece ? *piece : nullptr;
}

// A text that parses yields "(read)", so a drawing accepted by mistake shows up as a mismatch with
// the expected sentence.
std::string error_of(const std::string& text) {
  auto piece = parse_svg_art(text);
  return piece ? "(read)" : piece.error().message;
}

// `root` is pasted straight after the namespace attribute, so it must begin with a space.
std::string svg(const std::string& body, const std::string& root = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg'" + root + ">" + body + "</svg>";
}

double width_of(const ArtPiece& piece) { return piece.bounds().max_x - piece.bounds().min_x; }

TEST(SvgArt, EmptyDrawingsGiveAnEmptyPiece) {
  // No shapes, a bare line, three points on one line and a rectangle of zero width: none encloses
  // an area, and each is a successful read of nothing rather than an error.
  for (std::string text : {std::string("<svg/>"), svg("<line x1='0' y1='0' x2='10' y2='0'/>"),
                           svg("<polygon points='0,0 5,0 10,0'/>"), svg("<rect width='0' height='4'/>")}) {
    auto piece = art_ok(text);
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->geometry().empty()) << text;
    EXPECT_EQ(piece->bounds().max_x, 0) << text;
    EXPECT_EQ(piece->bounds().max_y, 0) << text;
    EXPECT_TRUE(piece->fits_curves());
  }
}

TEST(SvgArt, ViewBoxAndSize) {
  // Commas, spaces and mixtures of both separate the four numbers. The box is 100 units wide and
  // shown at 50 mm, a scale of 0.5, so the 200 unit rectangle measures 100 mm.
  for (std::string box : {"0,0,100,50", "0 0 100 50", "0, 0 ,100 , 50"}) {
    auto piece = art_ok(svg("<rect width='200' height='50'/>", " viewBox='" + box + "' width='50mm'"));
    EXPECT_DOUBLE_EQ(width_of(*piece), 100) << box;
  }
  // A view box of three numbers is passed over without an error, and one unit stays one
  // millimetre.
  EXPECT_DOUBLE_EQ(width_of(*art_ok(svg("<rect width='30' height='5'/>", " viewBox='0 0 100'"))), 30);
  EXPECT_EQ(error_of(svg("", " viewBox='0 0 0 50'")), "cannot parse SVG artwork: SVG viewBox has non-positive dimensions");
  EXPECT_EQ(error_of(svg("", " viewBox='0 0 100 abc'")), "cannot parse SVG artwork: For input string: \"abc\"");
  EXPECT_DOUBLE_EQ(width_of(*art_ok(svg("<rect width='200' height='200'/>", " viewBox='0 0 200 200' width='100mm'"))), 100);
  // A width without a unit is in CSS pixels, 96 to the inch: 100 × 25.4 / 96 = 26.458333 mm.
  EXPECT_NEAR(width_of(*art_ok(svg("<rect width='200' height='200'/>", " viewBox='0 0 200 200' width='100'"))),
              26.458333, 1e-6);
  EXPECT_EQ(error_of("<svg><g></svg>"),
            "cannot parse SVG artwork: Failed to parse SVG markup: line 1: ill-formed document: expected `</g>`, but "
            "`</svg>` was found");
  EXPECT_EQ(error_of(""), "cannot parse SVG artwork: Failed to parse SVG markup: line 1: the root element is missing");
  // 1e400 overflows a double. It is refused even on a line, which would have added nothing to the
  // piece.
  EXPECT_EQ(error_of(svg("<line x1='1e400'/>")), "cannot parse SVG artwork: SVG contains invalid coordinates (NaN or Infinity)");
}

TEST(SvgArt, FillDecidesFillsOrOutlines) {
  // Three rectangles have an invisible fill, whether by attribute, by odd case and spacing, or by
  // style, and become outlines in `polygons`. The plain rectangle is filled by default and the
  // circle's own red overrides its group's none, so those two become `areas`.
  auto piece = art_ok(svg("<rect width='10' height='10' fill='none'/><rect x='20' width='10' height='10' fill=' None '/>"
                          "<rect x='40' width='10' height='10'/><rect x='60' width='10' height='10' style='fill:transparent'/>"
                          "<g fill='none'><circle cx='90' cy='5' r='5' fill='red'/></g>"));
  EXPECT_EQ(piece->geometry().polygons.size(), 3u);
  EXPECT_EQ(piece->geometry().areas.size(), 2u);
  EXPECT_EQ(piece->geometry().area_tokens, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_TRUE(piece->geometry().paths.empty());

  formats::SvgProperties properties;
  // No properties at all, or properties without a fill, count as visible, in line with SVG's
  // default black fill.
  EXPECT_TRUE(fill_is_visible(nullptr));
  EXPECT_TRUE(fill_is_visible(&properties));
  for (std::string fill : {"#000", "url(#g)", "currentColor", ""}) {
    properties["fill"] = fill;
    EXPECT_TRUE(fill_is_visible(&properties)) << fill;
  }
  // The keyword is matched without regard to case or surrounding white space.
  for (std::string fill : {"none", "NONE", "\tTransparent\n"}) {
    properties["fill"] = fill;
    EXPECT_FALSE(fill_is_visible(&properties)) << fill;
  }
}

TEST(SvgArt, UnsupportedElementsAreNamedInOneMessage) {
  // The elements are listed in document order at whatever depth they sit. An id is trimmed before
  // it is quoted, a `name` serves where there is no id, and an element with neither is named bare.
  EXPECT_EQ(error_of(svg("<g id='grp'><text id=' title '>x</text><image/></g><use name='u'/>")),
            "SVG artwork contains unsupported <text id=\"title\">, <image>, <use id=\"u\">; convert text to paths, and "
            "embed or trace images and used symbols, before importing");
  // A conversion error found by the walk comes first.
  EXPECT_EQ(error_of(svg("<text/><line x1='1e400'/>")),
            "cannot parse SVG artwork: SVG contains invalid coordinates (NaN or Infinity)");
}

TEST(SvgArt, WalkTransformsAndTheFlip) {
  // Shapes inside defs and clipPath are definitions and not drawn, so they must add no geometry.
  EXPECT_TRUE(art_ok(svg("<defs><rect width='5' height='5'/></defs><clipPath><rect width='5' height='5'/></clipPath>"))
                  ->geometry()
                  .empty());
  // The scale applies first and the translation after it: x = 1 .. 3 becomes 2 .. 6, then 12 ..
  // 16. In the other order the left edge would land at 22.
  auto moved = art_ok(svg("<g transform='translate(10) scale(2)'><rect x='1' y='1' width='2' height='3'/></g>"));
  const auto& box = moved->bounds();
  EXPECT_DOUBLE_EQ(box.min_x, 12);
  EXPECT_DOUBLE_EQ(box.max_x, 16);
  EXPECT_DOUBLE_EQ(box.max_y, -2);  // y up: the document's y = 2 .. 8 becomes -8 .. -2
  EXPECT_DOUBLE_EQ(box.min_y, -8);

  // The point (20, 10) lies 10 to the right of the centre (10, 10). A quarter turn in y-down
  // coordinates takes it to (10, 20), and the flip makes that (10, -20).
  auto turned = art_ok(svg("<polygon transform='rotate(90 10 10)' points='20,10 21,10 21,11'/>"));
  const geometry::Point first = turned->geometry().areas.at(0).vertices().at(0);
  EXPECT_NEAR(first.x, 10, 1e-12);
  EXPECT_NEAR(first.y, -20, 1e-12);

  // A circle keeps its exact arcs, mirrored by the flip.
  auto circle = art_ok(svg("<circle cx='5' cy='-5' r='4'/>"));
  const auto& ring = circle->geometry().areas.at(0);
  EXPECT_TRUE(ring.has_arcs());
  // The sign of the area depends on the winding, which a mirror reverses, so only its size is
  // compared. The tight tolerance would fail a circle flattened into chords.
  EXPECT_NEAR(std::abs(ring.signed_area()), M_PI * 16, 1e-9);
  // The centre at y = -5 flips to 5, and the radius of 4 puts the top at 9.
  EXPECT_NEAR(ring.bounds().max_y, 9, 1e-9);
}

TEST(SvgArt, RingsAreClosed) {
  auto repeated = art_ok(svg("<path d='M 0 0 L 10 0 L 10 10 L 0 0'/>"));
  // The path's fourth point repeats its first and is dropped, since a ring closes implicitly from
  // its last vertex to its first.
  EXPECT_EQ(repeated->geometry().areas.at(0).vertices().size(), 3u);
  EXPECT_TRUE(art_ok(svg("<path d='M 0 0 L 10 0'/>"))->geometry().empty());
  // An open polyline is closed back to its start.
  auto open = art_ok(svg("<polyline points='0,0 10,0 10,10'/>"));
  EXPECT_EQ(open->geometry().areas.at(0).vertices().size(), 3u);
  EXPECT_NEAR(std::abs(open->geometry().areas.at(0).signed_area()), 50, 1e-9);
  // An arc ring of two vertices is a ring.
  auto half = art_ok(svg("<path d='M 0 0 A 5 5 0 0 1 10 0 Z'/>"));
  // The chord is 10 long and the radius 5, so the ring is a half disc of π × 25 / 2. The usual
  // minimum of three vertices would wrongly discard it.
  EXPECT_NEAR(std::abs(half->geometry().areas.at(0).signed_area()), M_PI * 12.5, 1e-9);
}

TEST(SvgArt, OnePiecePerTextAndTheLeastRecentlyUsedEvicted) {
  // The ids draw nothing but make the texts differ, so equal shapes still get separate memo
  // entries.
  const std::string a = svg("<rect width='1' height='1' id='memo-a'/>");
  const std::string b = svg("<rect width='1' height='1' id='memo-b'/>");
  auto first = art_ok(a);
  // This compares pointers: the second read must return the very same piece, not an equal one.
  EXPECT_EQ(art_ok(a), first);
  auto held_b = art_ok(b);
  // With a and b these make 64 texts, which fill the memo without pushing either of them out.
  for (int k = 0; k < 62; ++k) art_ok(svg("<rect width='1' height='1' id='fill-" + std::to_string(k) + "'/>"));
  EXPECT_EQ(art_ok(a), first);  // a hit: now newer than b
  art_ok(svg("<rect width='1' height='1' id='one-more'/>"));  // 65 texts: b, the least recently used, goes
  EXPECT_EQ(art_ok(a), first);
  auto again_b = art_ok(b);
  // `held_b` keeps the old piece alive, so the new one cannot reuse its address and the pointers
  // are sure to differ after a fresh parse.
  EXPECT_NE(again_b, held_b);
  EXPECT_EQ(again_b->geometry(), held_b->geometry());  // an evicted piece stays valid for its holder
  // Failures are not memoised: the same text fails again.
  EXPECT_EQ(error_of("<svg"), error_of("<svg"));
}

class SvgArtwork : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    test_support::write_whole_file(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  std::string refusal(const std::string& path) {
    auto piece = read_svg_artwork(path);
    return piece ? "(read)" : piece.error().message;
  }
  test_support::TempFolder temp_;
  // Initialised from `temp_`, so it must stay declared after it: members are constructed in
  // declaration order.
  const fs::path dir_{temp_.path()};
};

TEST_F(SvgArtwork, ReadsCheckedFilesOnly) {
  const std::string text = svg("<rect width='3' height='4' id='from-file'/>");
  const std::string good = write("logo.svg", text);
  auto piece = read_svg_artwork(good);
  ASSERT_TRUE(piece) << piece.error().message;
  EXPECT_EQ(*piece, art_ok(text));  // the memo is keyed by the text

  EXPECT_EQ(refusal("logo.svg"), "cannot read SVG artwork: logo.svg: the path is not absolute");
  EXPECT_EQ(refusal(dir_.string()), "cannot read SVG artwork: " + dir_.string() + ": not a regular file");
  // Opening a pipe for reading normally blocks until a writer appears, so a reader that opened it
  // before looking at its type could hang here.
  const std::string fifo = (dir_ / "pipe.svg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(refusal(fifo), "cannot read SVG artwork: " + fifo + ": not a regular file");
  const std::string big = write("big.svg", "");
  // One byte past the limit. The bytes are zeros and no SVG either, so the expected sentence also
  // shows that the size is checked before the content.
  fs::resize_file(big, 16 * 1024 * 1024 + 1);
  EXPECT_EQ(refusal(big), "cannot read SVG artwork: " + big + ": the file is larger than 16777216 bytes");
  const std::string secret = write("passwd", "root:x:0:0:secret");
  // Comparing the whole sentence also proves that none of the file's content is echoed in it.
  EXPECT_EQ(refusal(secret), "cannot read SVG artwork: " + secret + ": not an SVG document");
  const std::string missing = (dir_ / "missing.svg").string();
  EXPECT_EQ(refusal(missing), "cannot read SVG artwork: " + missing + ": No such file or directory");
}

// A closed zigzag path of `segments` straight edges in a 1000 × 400 view box.
std::string zigzag_svg(int segments) {
  std::string d = "M0 0";
  // The start point and `segments` - 1 lines give `segments` vertices, and the Z supplies the last
  // edge.
  for (int i = 1; i < segments; ++i) d += " L" + std::to_string(i % 1000) + " " + std::to_string(i / 1000 + i % 7);
  d += " Z";
  return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 400"><path d=")" + d + R"("/></svg>)";
}

TEST(SvgArt, AnArtworkPastItsBytesOrSegmentsIsRefusedBeforeItIsFitted) {
  const auto fits_before = art_fit_render_count();
  auto over_segments = parse_svg_art(zigzag_svg(500'000));  // and its closing vertex
  ASSERT_FALSE(over_segments.has_value());
  EXPECT_EQ(over_segments.error().message,
            "SVG artwork has more than 500000 segments, the most one artwork may have; simplify it before importing");
  // Spaces after the root element leave a tiny, well-formed drawing, so the byte count alone
  // causes this refusal.
  const std::string padded = zigzag_svg(3) + std::string(kSvgArtMaxBytes, ' ');
  auto over_bytes = parse_svg_art(padded);
  ASSERT_FALSE(over_bytes.has_value());
  EXPECT_EQ(over_bytes.error().message, "SVG artwork of " + std::to_string(padded.size()) +
                                            " bytes is more than the 16777216 bytes one artwork may have");
  EXPECT_EQ(art_fit_render_count(), fits_before);

  // Under a cancelled token the fit stops and is not memoised.
  auto small = parse_svg_art(zigzag_svg(2'000));
  ASSERT_TRUE(small.has_value());
  CancelToken stop;
  stop.cancel();
  // The fit takes no token as an argument; it finds the one that run_with_token sets for the
  // duration of the call.
  auto stopped = run_with_token(&stop, [&] { return fit_art(*small, 0, 0, 50, 20, 0, 0.01); });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message, kArtCancelledText);
  EXPECT_EQ(art_fit_render_count(), fits_before);

  // 320000 straight edges in one run: read and fitted, far fewer kept.
  auto long_run = parse_svg_art(zigzag_svg(320'000));
  ASSERT_TRUE(long_run.has_value()) << long_run.error().message;
  auto fitted = fit_art(*long_run, 0, 0, 100, 40, 0, 0.01);
  ASSERT_TRUE(fitted.has_value()) << fitted.error().message;
  ASSERT_EQ(fitted->areas.size(), 1u);  // no fill given: a filled area
  EXPECT_GT(fitted->areas[0].vertices().size(), 1000u);
  EXPECT_LE(fitted->areas[0].vertices().size(), 320'000u);
}


// Shapes that each copy what they inherit: many sub-paths of one long path,
// many shapes under one group with a long attribute, shapes deep in groups.
// Each is read, or refused with the sentence, without copying its way to
// gigabytes first.
TEST(SvgArt, WhatShapesInheritIsChargedBeforeItIsCopied) {
  // Each sub-path moves to a point and draws a line to that same point, so there are many
  // sub-paths to walk and no area to keep.
  const auto zero_length = [](int count) {
    std::string d;
    for (int i = 0; i < count; ++i) d += "M" + std::to_string(i % 1000) + " 1 L" + std::to_string(i % 1000) + " 1 ";
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 10"><path d=")" + d + R"("/></svg>)";
  };
  const auto squares = [](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += R"(<rect x=")" + std::to_string(i % 90) + R"(" y="1" width="2" height="2"/>)";
    return out;
  };
  const auto nested = [&](int depth, int leaves) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)";
    // The raw string needs the delimiter x because its text contains a closing bracket followed by
    // a quote, which would end a plain one.
    for (int i = 0; i < depth; ++i) svg += R"x(<g transform="rotate(0.01)">)x";
    svg += squares(leaves);
    for (int i = 0; i < depth; ++i) svg += "</g>";
    return svg + "</svg>";
  };
  const auto long_attribute = [&](std::size_t bytes, int shapes) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><g data-note=")" +
           std::string(bytes, 'n') + R"(">)" + squares(shapes) + "</g></svg>";
  };
  // The limit is on the total over the whole drawing, so many modest shapes can pass it together.
  const std::string refused = "cannot parse SVG artwork: SVG shapes inherit more than 64 MiB of properties, groups and labels in all";
  // The pairs sit on both sides of the limit of 67108864 bytes. A 100000 byte attribute inherited
  // by 2000 squares comes to 200 million bytes and is refused, while 150 squares take 15 million
  // and are read.
  const struct Case {
    const char* name;
    std::string svg;
    std::string error;  // empty: read
  } cases[] = {
      {"25000 zero-length sub-paths of one path", zero_length(25'000), ""},
      {"10000 nested groups around 1000 squares", nested(10'000, 1'000), refused},
      {"1000 nested groups around 60 squares", nested(1'000, 60), ""},
      {"a 100 KB attribute over 2000 squares", long_attribute(100'000, 2'000), refused},
      {"a 100 KB attribute over 150 squares", long_attribute(100'000, 150), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto art = parse_svg_art(c.svg);
    if (c.error.empty()) {
      EXPECT_TRUE(art.has_value()) << art.error().message;
    } else {
      ASSERT_FALSE(art.has_value());
      EXPECT_EQ(art.error().message, c.error);
    }
  }
}

// Artworks near the payload's 8 MiB, each kept by the memo with its text:
// thirteen of them stay within the memo's bytes (they once held gigabytes),
// the newest kept, and one count reports them with the other art memos.
TEST(SvgArt, TheMemoStaysWithinItsBytesWhateverTheArtworksWeigh) {
  // Drops what earlier tests left behind, so that the byte counts below belong to this test's
  // artworks.
  release_svg_memo_unused_since(memo_clock_now());
  const std::size_t padding = std::size_t{8} << 20;
  std::size_t parsed = 0;
  for (int i = 0; i < 13; ++i) {
    // The changing x makes each text a new entry, while the long comment adds 8 MiB of text and no
    // geometry.
    const std::string art = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><rect x=")" +
                            std::to_string(i) + R"(" y="1" width="20" height="20"/><!--)" + std::string(padding, 'c') + "--></svg>";
    auto piece = parse_svg_art(art);
    ASSERT_TRUE(piece.has_value()) << piece.error().message;
    parsed += art.size();
    EXPECT_LE(svg_memo_bytes(), kSvgMemoBytes);
    EXPECT_GE(decal_art_memo_bytes(), svg_memo_bytes());
  }
  // Confirms that the loop parsed more than the memo may hold, without which the limit checks
  // would pass with nothing evicted.
  EXPECT_GT(parsed, kSvgMemoBytes);
  EXPECT_GT(svg_memo_bytes(), kSvgMemoBytes / 2);  // what is kept is weighed, its text with it
  release_svg_memo_unused_since(memo_clock_now());
  EXPECT_EQ(svg_memo_bytes(), 0u);
}

// The walk looks at the stop as it goes: a read under a cancelled token ends
// with the art's cancelled sentence and is not memoised.
TEST(SvgArt, AReadUnderACancelledTokenStopsAndIsNotKept) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><g>)";
  for (int i = 0; i < 3'000; ++i) svg += R"(<rect x=")" + std::to_string(i % 90) + R"(" y="1" width="2" height="2"/>)";
  svg += "</g></svg>";
  CancelToken stop;
  stop.cancel();
  auto stopped = run_with_token(&stop, [&] { return parse_svg_art(svg); });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message, kArtCancelledText);
  // The same text is read again without the token. Had the cancelled result been memoised, it
  // would come back here as a failure.
  auto read = parse_svg_art(svg);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_FALSE((*read)->geometry().areas.empty());
}

}  // namespace
}  // namespace kolvo::mark
