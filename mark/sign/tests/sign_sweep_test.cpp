// Invariants over a sweep of signs: codes and symbol choices × plate sizes ×
// finishes. Every piece of art lies on the plate; every groove lies inside
// the even-odd dark area of the same sign drawn solid (checked by the clip
// engine) and within the groove's width of one of its edges; with two
// finishes the message's art comes after the sign's.
//
// CI runs every code and symbol on one plate and every plate with one code;
// KOLVO_LONG_SIGN_SWEEP=1 runs the whole cross product. The texts are short:
// grooving lettering is the slow part, and a few letters show its faults.
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>

#include "mark/sign/award_face.h"
#include "mark/sign/safety_signs.h"
#include "mark/sign/tests/sign_test_support.h"
#include "mark/svg_art.h"

namespace kolvo::mark {
namespace sign_sweep_test {

using mark_base::ArtRecord;

constexpr double kGroove = 0.8;
// Offsets are exact for lines and arcs; the offset check of the polygon
// library allows its results 0.01 mm, and so does this sweep.
constexpr double kOffsetSlack = 0.01;

bool long_sweep() {
  const char* flag = std::getenv("KOLVO_LONG_SIGN_SWEEP");
  return flag != nullptr && std::string(flag) == "1";
}

// Whether the i-th choice meets the j-th plate in this run.
bool in_sweep(std::size_t i, std::size_t j) { return long_sweep() || i == 0 || j == 0; }

struct Plate {
  double w, h;
};

std::shared_ptr<const Art> own_art() {
  static const std::shared_ptr<const Art> art = *parse_svg_art(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
      "<path fill-rule=\"evenodd\" d=\"M0 0 H10 V10 H0 Z M3 3 V7 H7 V3 Z\"/></svg>");
  return art;
}

ArtRecord drawn(const Result<ArtRecord>& art, const std::string& where) {
  EXPECT_TRUE(art.has_value()) << where << ": " << (art ? "" : art.error().message);
  return art ? *art : ArtRecord{};
}

void expect_on_plate(const ArtRecord& art, Plate plate, const std::string& where) {
  std::vector<geometry::Polygon> all = art.areas;
  all.insert(all.end(), art.polygons.begin(), art.polygons.end());
  if (all.empty()) return;
  const geometry::Rect box = test::bounds_of(all);
  EXPECT_GE(box.min_x, -1e-9) << where;
  EXPECT_GE(box.min_y, -1e-9) << where;
  EXPECT_LE(box.max_x, plate.w + 1e-9) << where;
  EXPECT_LE(box.max_y, plate.h + 1e-9) << where;
}

// `draw` under the four finishes: solid, scored, grooved, grooved with a
// solid message.
template <class Draw>
void sweep_finishes(Draw draw, Plate plate, const std::string& where) {
  const ArtRecord solid = drawn(draw(Finish::solid(), Finish::solid()), where);
  expect_on_plate(solid, plate, where);
  const ArtRecord scored = drawn(draw(Finish::outlined(0), Finish::outlined(0)), where);
  EXPECT_EQ(scored.polygons, solid.areas) << where;

  const ArtRecord grooved = drawn(draw(Finish::outlined(kGroove), Finish::outlined(kGroove)), where);
  expect_on_plate(grooved, plate, where);
  const geometry::PolygonSet dark = test::even_odd_area(solid.areas);
  EXPECT_LT(test::area_outside(grooved.areas, dark.polygons()), 1e-6) << where;
  EXPECT_LE(test::farthest_from_edges(grooved.areas, solid.areas), kGroove + kOffsetSlack) << where;
  if (!solid.areas.empty()) {
    EXPECT_FALSE(grooved.areas.empty()) << where;
  }

  // The message alone is scored here, so its rings are the polygons.
  const ArtRecord message = drawn(draw(Finish::solid(), Finish::outlined(0)), where);
  const ArtRecord mixed = drawn(draw(Finish::outlined(kGroove), Finish::solid()), where);
  ASSERT_GE(mixed.areas.size(), message.polygons.size()) << where;
  EXPECT_TRUE(std::equal(message.polygons.begin(), message.polygons.end(),
                         mixed.areas.end() - static_cast<std::ptrdiff_t>(message.polygons.size())))
      << where;
}

const std::vector<Plate> kPlates{{120, 60}, {200, 120}, {90, 140}};

TEST(SignSweep, SafetySigns) {
  for (std::size_t i = 0; i < ISO_7010_SIGNS.size(); ++i) {
    const SafetySymbol& row = ISO_7010_SIGNS[i];
    for (std::size_t j = 0; j < kPlates.size(); ++j) {
      if (!in_sweep(i, j)) continue;
      const Plate plate = kPlates[j];
      SafetySignSpec record;
      record.sign = &row;
      record.lines = {{"LASER", 10}, {"OFF", 6}};
      record.size = {plate.w, plate.h};
      record.corner = 5;
      record.clear = {2, 1};
      const std::string where = std::string(row.code) + " " + std::to_string(plate.w);
      sweep_finishes([&](Finish f, Finish m) { return draw_safety_sign(record, f, m); }, plate, where);
    }
  }
}

TEST(SignSweep, WarningSigns) {
  std::vector<std::pair<std::string, WarningSymbol>> symbols{
      {"none", {WarningSymbol::Kind::None, nullptr, nullptr}},
      {"triangle", {WarningSymbol::Kind::Triangle, nullptr, nullptr}},
      {"own", {WarningSymbol::Kind::Own, own_art(), nullptr}}};
  for (const SafetySymbol& row : ISO_7010_SIGNS) {
    symbols.push_back({std::string(row.code), {WarningSymbol::Kind::Iso, nullptr, &row}});
  }
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const auto& [name, symbol] = symbols[i];
    for (std::size_t j = 0; j < kPlates.size(); ++j) {
      if (!in_sweep(i, j)) continue;
      const Plate plate = kPlates[j];
      WarningSignSpec record;
      record.symbol = symbol;
      record.word = "HOT";
      record.lines = {{"NO", 10}};
      record.size = {plate.w, plate.h};
      record.corner = 6;
      record.border = 3;
      record.band = plate.h / 3;
      const std::string where = name + " " + std::to_string(plate.w);
      sweep_finishes([&](Finish f, Finish m) { return draw_warning_sign(record, f, m); }, plate, where);
    }
  }
}

TEST(SignSweep, AwardFaces) {
  const std::vector<AwardBadge> badges{
      {AwardBadge::Kind::None, nullptr}, {AwardBadge::Kind::Play, nullptr}, {AwardBadge::Kind::Own, own_art()}};
  for (std::size_t b = 0; b < badges.size(); ++b) {
    const std::vector<Plate> plates{{120, 170}, {240, 170}, {120, 340}};
    for (std::size_t j = 0; j < plates.size(); ++j) {
      if (!in_sweep(b, j)) continue;
      const Plate plate = plates[j];
      for (double frame : {0.0, 5.0}) {
        if (!long_sweep() && frame != ((b + j) % 2 == 0 ? 0.0 : 5.0)) continue;
        AwardFaceSpec record;
        record.badge = badges[b];
        record.title = "AWARD";
        record.recipient = "Ada";
        record.citation = "FOR";
        record.milestone = "100 K";
        record.footnote = "";
        record.size = {plate.w, plate.h};
        record.corner = 12;
        record.frame = frame;
        const std::string where = "badge " + std::to_string(b) + " " + std::to_string(plate.w) + "x" +
                                  std::to_string(plate.h) + " frame " + std::to_string(frame);
        // One finish for everything: the message list stays empty.
        sweep_finishes([&](Finish f, Finish) { return draw_award_face(record, f); }, plate, where);
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::mark
