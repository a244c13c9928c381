// The clip engine's storage kept between clips: a clipper whose engine held an
// earlier clip gives exactly what a new engine gives, on one thread and on
// several at once, and when a second clipper works while the first lives.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "geometry/clip_engine.h"
#include "geometry/clipper.h"
#include "geometry/tests/clip_checks.h"

namespace kolvo::geometry {
namespace clip_reuse_test {

using namespace testing;
constexpr double kPi = 3.14159265358979323846;

struct Case {
  std::string name;
  std::vector<Polygon> subject;
  std::vector<Polygon> clip;
  ClipOp op;
  FillRule fill;
};

struct Outcome {
  std::vector<std::vector<Point>> vertices;
  std::vector<std::vector<EdgeArc>> arcs;
  bool succeeded = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcome_of(const PolygonSet& set, bool succeeded) {
  Outcome o;
  for (const Polygon& p : set.polygons()) {
    o.vertices.push_back(p.vertices());
    o.arcs.push_back(p.edge_arcs());
  }
  o.succeeded = succeeded;
  return o;
}

// A new engine, not one a thread keeps.
Outcome with_new_engine(const Case& c) {
  ClipEngine e;
  e.add_paths(c.subject, PathRole::Subject);
  e.add_paths(c.clip, PathRole::Clip);
  const PolygonSet out = e.execute(c.op, c.fill);
  return outcome_of(out, e.succeeded);
}

Outcome with_clipper(const Case& c) {
  const ClipRun r = testing::clip(c.subject, c.clip, c.op, c.fill);
  return outcome_of(r.result, r.succeeded);
}

// A closed wavy curve that crosses itself, of n points.
Polygon wavy(int n, double phase, Point centre) {
  std::vector<Point> v;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * i / n;
    const double r = 40 + 15 * std::sin(5 * t + phase) + 8 * std::cos(11 * t);
    v.push_back({centre.x + r * std::cos(3 * t) + 10 * std::sin(t), centre.y + r * std::sin(2 * t + phase)});
  }
  return ring(std::move(v));
}

// Large and small, straight and with arcs, in an order that has each clip
// follow one of another kind and size.
std::vector<Case> cases() {
  std::vector<Polygon> squares;
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 30; ++j) squares.push_back(rect(i, j, (i + j) % 3 == 0 ? 1.0 : 1.5, 1.0));
  }
  std::vector<Polygon> circles;
  for (int i = 0; i < 12; ++i) circles.push_back(circle(3.0 * i, std::fmod(7.0 * i, 5.0), 2.0 + 0.25 * (i % 4)));
  return {
      {"wavy curves union", {wavy(6000, 0.0, {0, 0})}, {wavy(6000, 1.0, {5, 3})}, ClipOp::Union, FillRule::NonZero},
      {"circles xor", circles, {circle(15, 2, 6)}, ClipOp::Xor, FillRule::EvenOdd},
      {"square grid union", squares, {}, ClipOp::Union, FillRule::NonZero},
      {"two squares difference", {rect(0, 0, 4, 4)}, {rect(2, 2, 4, 4)}, ClipOp::Difference, FillRule::NonZero},
      {"curve and circles intersection", {wavy(900, 0.5, {0, 0})}, circles, ClipOp::Intersection, FillRule::EvenOdd},
      {"nothing", {}, {}, ClipOp::Union, FillRule::NonZero},
      {"wavy curve xor itself turned", {wavy(3000, 0.0, {0, 0})}, {wavy(3000, 0.2, {0, 0})}, ClipOp::Xor,
       FillRule::NonZero},
  };
}

TEST(ClipReuse, AKeptEngineGivesWhatANewOneGives) {
  const std::vector<Case> all = cases();
  std::vector<Outcome> want;
  for (const Case& c : all) want.push_back(with_new_engine(c));
  // Each case after each other one, so that every clip finds the storage of
  // another kind of clip.
  for (std::size_t first = 0; first < all.size(); ++first) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      const std::size_t i = (first + k) % all.size();
      EXPECT_EQ(with_clipper(all[i]), want[i]) << all[i].name << " after " << all[(i + all.size() - 1) % all.size()].name;
    }
  }
  // A clipper made while another lives on the thread, both with paths added
  // before either runs.
  Clipper outer;
  outer.add_paths(all[0].subject, PathRole::Subject);
  outer.add_paths(all[0].clip, PathRole::Clip);
  EXPECT_EQ(with_clipper(all[1]), want[1]);
  {
    Clipper inner;
    inner.add_paths(all[2].subject, PathRole::Subject);
    const PolygonSet inner_out = inner.execute(all[2].op, all[2].fill);
    EXPECT_EQ(outcome_of(inner_out, inner.succeeded()), want[2]);
  }
  const PolygonSet outer_out = outer.execute(all[0].op, all[0].fill);
  EXPECT_EQ(outcome_of(outer_out, outer.succeeded()), want[0]);
  // An engine moved into a clipper that had one of its own.
  Clipper moved;
  moved = std::move(outer);
  Clipper fresh;
  fresh.add_paths(all[3].subject, PathRole::Subject);
  fresh.add_paths(all[3].clip, PathRole::Clip);
  const PolygonSet fresh_out = fresh.execute(all[3].op, all[3].fill);
  EXPECT_EQ(outcome_of(fresh_out, fresh.succeeded()), want[3]);
}

TEST(ClipReuse, ThreadsClippingAtOnceEachGetTheirOwnResults) {
  const std::vector<Case> all = cases();
  std::vector<Outcome> want;
  for (const Case& c : all) want.push_back(with_new_engine(c));
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  std::atomic<int> wrong{0};
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread goes through the cases from a place of its own, so that at
    // any moment the threads clip different inputs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t k = 0; k < all.size(); ++k) {
          const std::size_t i = (k + static_cast<std::size_t>(t)) % all.size();
          if (!(with_clipper(all[i]) == want[i])) wrong.fetch_add(1);
          done.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(done.load(), kThreads * kRounds * static_cast<int>(all.size()));
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace clip_reuse_test
}  // namespace kolvo::geometry