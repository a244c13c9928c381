// The two rules of stored poses, as a rebuild runs them one after the other:
// poses of pieces that went are dropped, and a piece placed twice is refused
// with its id.
#include "job/placement_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/store/layout_pieces.h"
#include "job/tests/job_test_pieces.h"

namespace kolvo::job {
namespace placement_checks_test {

using testing::job_pieces;
using testing::piece;
using testing::rect;

ManualPlacement pose(std::string id, std::uint32_t board = 0, double x = 0) { return {std::move(id), board, x, 0, 0}; }

std::vector<std::string> ids(const std::vector<ManualPlacement>& poses) {
  std::vector<std::string> out;
  for (const ManualPlacement& p : poses) out.push_back(p.piece);
  return out;
}

TEST(PlacementChecks, ThePartsCases) {
  // Item 0 cuts "a" twice and "b" once: 0/a#0, 0/a#1, 0/b#0.
  const std::vector<part::JobPart> pieces =
      job_pieces({{{piece("a", rect(0, 0, 10, 10)), 2}, {piece("b", rect(0, 0, 10, 10)), 1}}});
  std::vector<part::JobPart> doubled = pieces;
  doubled.push_back(pieces[0]);  // two pieces of one id
  const struct {
    const char* what;
    std::vector<part::JobPart> pieces;
    std::vector<ManualPlacement> poses;
    std::vector<std::string> kept;
    std::string refusal;  // of check_pieces_placed_once on the kept poses; empty: accepted
  } cases[] = {
      {"no pieces: every pose is dropped", {}, {pose("0/a#0"), pose("0/b#0")}, {}, ""},
      {"no poses", pieces, {}, {}, ""},
      {"a pose of a piece that went is dropped, order kept",
       pieces,
       {pose("0/b#0"), pose("0/a#2"), pose("1/a#0"), pose("0/a#0")},
       {"0/b#0", "0/a#0"},
       ""},
      {"two pieces of one id: its pose is kept once", doubled, {pose("0/a#0")}, {"0/a#0"}, ""},
      {"two poses of one piece are both kept, then refused",
       pieces,
       {pose("0/a#0", 0), pose("0/a#0", 1)},
       {"0/a#0", "0/a#0"},
       "piece placed more than once: 0/a#0"},
      {"ids differing in case are different pieces", pieces, {pose("0/A#0"), pose("0/a#0")}, {"0/a#0"}, ""},
      {"a, b, a: the third pose names a",
       pieces,
       {pose("0/a#0"), pose("0/b#0"), pose("0/a#0")},
       {"0/a#0", "0/b#0", "0/a#0"},
       "piece placed more than once: 0/a#0"},
      {"a, b, b, a: the third pose names b",
       pieces,
       {pose("0/a#0"), pose("0/b#0"), pose("0/b#0"), pose("0/a#0")},
       {"0/a#0", "0/b#0", "0/b#0", "0/a#0"},
       "piece placed more than once: 0/b#0"},
  };
  for (const auto& c : cases) {
    const std::vector<ManualPlacement> kept = collect_piece_name_set(c.poses, c.pieces);
    EXPECT_EQ(ids(kept), c.kept) << c.what;
    const Status once = design::store::check_pieces_placed_once(kept);
    EXPECT_EQ(once ? std::string() : once.error().message, c.refusal) << c.what;
  }
}

TEST(PlacementChecks, KeptPosesAreWholeCopies) {
  const std::vector<part::JobPart> pieces = job_pieces({{{piece("a", rect(0, 0, 10, 10)), 1}}});
  const std::vector<ManualPlacement> poses = {{"0/a#0", 3, 12.5, -4.25, 270}};
  EXPECT_EQ(collect_piece_name_set(poses, pieces), poses);
}

}  // namespace
}  // namespace kolvo::job
