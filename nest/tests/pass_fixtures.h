// Seeded nest requests for the pass tests and their results as the layout
// check reads them.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "nest/arrays.h"
#include "nest/pass.h"
#include "nest/records.h"
#include "nest/search/pairs.h"
#include "nest/tests/test_shapes.h"

namespace kolvo::nest::test {

// A request with its items made the way the driver makes them: parts, pairs
// and array blocks standing for some of the parts.
struct Request {
  std::vector<NestPart> parts;  // what the caller asked for, ids 0 and up
  std::vector<NestPart> items;  // what the pass nests
  PairTable pairs;
  BlockMap blocks;
  NestOptions options;
};

enum class SetKind { Rectangles, Irregular, Pairs, HolesAndFillers, Arrays };

inline const char* set_name(SetKind kind) {
  switch (kind) {
    case SetKind::Rectangles: return "rectangles";
    case SetKind::Irregular: return "irregular";
    case SetKind::Pairs: return "pairs";
    case SetKind::HolesAndFillers: return "holes and fillers";
    case SetKind::Arrays: return "arrays";
  }
  return "?";
}

inline Request seeded_request(SetKind kind, std::uint64_t seed, int count) {
  std::mt19937_64 rng(seed);
  Request r;
  NestOptions& o = r.options;
  o.board_width = 320;  // not square: x is the long side
  o.board_length = 190;
  o.spacing = (seed % 2 == 0) ? 3 : 4.5;
  o.margin = (seed % 3) * 2.5;
  o.in_hole_clearance = 3;
  o.spacing_b = o.spacing;
  if (seed % 2 == 1) o.keep_outs = {{0, 0, 25, 25}, {200, 120, 40, 30}};
  std::uniform_real_distribution<double> size(10, 90);
  auto add = [&](NestPart p) {
    r.parts.push_back(p);
    return p;
  };
  switch (kind) {
    case SetKind::Rectangles:
      for (int i = 0; i < count; ++i) r.items.push_back(add(part(i, rect(0, 0, size(rng), size(rng) * 0.8))));
      break;
    case SetKind::Irregular:
      for (int i = 0; i < count; ++i) r.items.push_back(add(random_part(i, rng)));
      break;
    case SetKind::Pairs: {
      // Trapezoids that pair with a half-turned copy, two by two, among others.
      const Polygon shape = ring({{0, 0}, {90, 0}, {25, 45}, {0, 45}});
      std::vector<NestPart> trapezoids;
      for (int i = 0; i < count; ++i) {
        if (i % 3 == 2)
          r.items.push_back(add(random_part(i, rng)));
        else
          trapezoids.push_back(add(part(i, shape)));
      }
      std::size_t j = 0;
      for (; j + 1 < trapezoids.size(); j += 2) {
        auto layout = find_pair_layout(*trapezoids[j].outline, o.spacing);
        if (!layout || !layout->paired) break;
        const auto id = static_cast<std::int32_t>(kFirstPairId - static_cast<std::int32_t>(r.pairs.size()));
        r.pairs.emplace(id, PartPair{layout->first_shift, layout->partner_shift, layout->width, layout->height,
                                     trapezoids[j], trapezoids[j + 1]});
        r.items.push_back(nest_part_from_polygon(id, rect(0, 0, layout->width, layout->height), true));
      }
      for (; j < trapezoids.size(); ++j) r.items.push_back(trapezoids[j]);
      break;
    }
    case SetKind::HolesAndFillers: {
      int id = 0;
      for (int i = 0; i < count / 4; ++i) {
        const double w = size(rng) + 30, h = size(rng) * 0.6 + 30;
        r.items.push_back(add(part(id++, rect(0, 0, w, h), {rect(6, 6, w - 12, h - 12)})));
        r.items.push_back(add(part(id++, rect(0, 0, w, h), {*Polygon::circle(w / 2, h / 2, std::fmin(w, h) / 2 - 5)})));
      }
      while (id < count) {
        const double d = std::uniform_real_distribution<double>(6, 25)(rng);
        r.items.push_back(add(id % 2 == 0 ? part(id, *Polygon::circle(0, 0, d / 2)) : part(id, rect(0, 0, d, d * 0.7))));
        ++id;
      }
      break;
    }
    case SetKind::Arrays: {
      std::vector<NestPart> run;
      int id = 0;
      for (; id < count / 2; ++id) run.push_back(add(part(id, rect(0, 0, 30, 18))));
      const ArrayLayout layout{30, 18, o.spacing, o.spacing, 4, 3, 0};
      auto items = split_into_arrays(run, layout, r.blocks);
      if (items) r.items = *items;
      for (; id < count; ++id) r.items.push_back(add(random_part(id, rng)));
      break;
    }
  }
  return r;
}

inline SearchSettings request_settings(const Request& r) { return settings_for(r.options); }

// The pass's boards as the nest's result: the request's parts only.
inline NestResult as_nest_result(const PassResult& pass, const NestOptions& options) {
  NestResult out;
  for (const auto& board : pass.boards) {
    NestBoard b;
    b.size = {options.board_width, options.board_length};
    for (const PlacedShape& s : board)
      if (s.part >= 0) b.placements.push_back({s.position.x, s.position.y, s.part, s.turns});
    out.boards.push_back(std::move(b));
  }
  out.unplaced = pass.unplaced;
  return out;
}

// How far along x the first board's pile reaches.
inline double pile_reach(const PassResult& pass) {
  double far = 0;
  for (const PlacedShape& s : pass.boards.front())
    for (const Point& p : s.footprint) far = std::fmax(far, p.x);
  return far;
}

}  // namespace kolvo::nest::test
