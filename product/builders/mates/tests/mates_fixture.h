// Helpers of the joint mate tests: an expected mate written out in full, and
// the soundness every emitted list must keep (each mate passes its check
// again, every number finite).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "product/builders/mates/mate_answer.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product::testing {

struct MateLine {
  double x0, y0, x1, y1;
};

inline part::TabSlotMate expected_mate(part::MateKind kind, std::string tab, MateLine edge, std::string slot, MateLine line,
                                 double clearance, double depth, std::int32_t tab_copy = part::kAnyCopy,
                                 std::int32_t slot_copy = part::kAnyCopy, std::uint8_t marker = 0) {
  part::TabSlotMate mate;
  mate.kind = kind;
  mate.tabPart = std::move(tab);
  mate.tabEdge = {{{edge.x0, edge.y0}, {edge.x1, edge.y1}}};
  mate.slotPart = std::move(slot);
  mate.slotLine = {{{line.x0, line.y0}, {line.x1, line.y1}}};
  mate.clearance = clearance;
  mate.depth = depth;
  mate.tabCopy = tab_copy;
  mate.slotCopy = slot_copy;
  mate.marker = marker;
  return mate;
}

// Equal up to `tol` in every number, exactly in names, copies, kind and flags.
inline void expect_mate_near(const part::TabSlotMate& got, const part::TabSlotMate& want, double tol = 1e-9) {
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.tabPart, want.tabPart);
  EXPECT_EQ(got.slotPart, want.slotPart);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(got.tabEdge[i].x, want.tabEdge[i].x, tol) << "tab edge point " << i;
    EXPECT_NEAR(got.tabEdge[i].y, want.tabEdge[i].y, tol) << "tab edge point " << i;
    EXPECT_NEAR(got.slotLine[i].x, want.slotLine[i].x, tol) << "slot line point " << i;
    EXPECT_NEAR(got.slotLine[i].y, want.slotLine[i].y, tol) << "slot line point " << i;
  }
  EXPECT_NEAR(got.clearance, want.clearance, tol);
  EXPECT_NEAR(got.depth, want.depth, tol);
  EXPECT_NEAR(got.angle, want.angle, tol);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got.further[i], want.further[i], tol) << "motion " << i;
  EXPECT_EQ(got.tabCopy, want.tabCopy);
  EXPECT_EQ(got.slotCopy, want.slotCopy);
  EXPECT_EQ(got.flags, want.flags);
  EXPECT_EQ(got.marker, want.marker);
}

inline void expect_mates_near(const Mates& got, const Mates& want, double tol = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("mate " + std::to_string(i));
    expect_mate_near(got[i], want[i], tol);
  }
}

inline bool all_finite(const part::TabSlotMate& m) {
  bool finite = std::isfinite(m.clearance) && std::isfinite(m.depth) && std::isfinite(m.angle);
  for (const auto& p : m.tabEdge) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  for (const auto& p : m.slotLine) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  for (double v : m.further) finite = finite && std::isfinite(v);
  return finite;
}

// Every mate passes its check again unchanged and carries finite numbers.
inline void expect_sound(const Mates& mates) {
  for (std::size_t i = 0; i < mates.size(); ++i) {
    auto checked = check_tab_slot_mate(mates[i]);
    ASSERT_TRUE(checked) << "mate " << i << ": " << checked.error().message;
    EXPECT_EQ(*checked, mates[i]) << "mate " << i;
    EXPECT_TRUE(all_finite(mates[i])) << "mate " << i;
  }
}

using Values = std::vector<std::pair<std::string, definition::ExprValue>>;

// A definition from TOML and a scope whose named values (which win over every
// other source of a name) are built up by the test.
struct MateFixture {
  std::unique_ptr<definition::Definition> definition;
  std::unique_ptr<definition::EvalScope> scope;

  MateFixture(std::string_view toml, const Values& values, definition::CutParams cut = router_cut()) {
    KindFixture base(toml, {}, cut);
    definition = std::move(base.definition);
    definition::ValueMap map;
    for (const auto& [k, v] : values) map.insert_or_assign(k, v);
    scope = std::make_unique<definition::EvalScope>(*definition, std::move(map), cut);
  }

  definition::EvalScope& operator*() { return *scope; }
};

}  // namespace kolvo::product::testing
