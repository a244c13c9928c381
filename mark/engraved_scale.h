// Engraved scales: the tick strokes and numbered labels of rulers, cutting
// boards, set squares and protractors, drawn as single-stroke paths in the
// default line font, and a straight scale laid along an edge of a part.
//
// Millimetres, y up, protractor angles in whole degrees counter-clockwise from
// +x. Ticks carry token -1; label glyphs keep their tokens, raised past those
// already in the set. At most kMaxScaleTicks ticks, so that a hostile length
// cannot ask for an unbounded allocation.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "mark_base/art_record.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

inline constexpr std::int64_t kMaxScaleTicks = 100000;

struct LinearScale {
  double length = 0.0;        // mm along the axis
  double label_height = 0.0;  // mm; 0 or less draws no labels (and no unit label)
  double long_tick = 4.0;     // every tenth mm tick, or every inch tick
  double mid_tick = 2.5;      // every fifth mm tick, or every half-inch tick
  double short_tick = 1.5;    // every other tick
  bool without_zero = false;  // labels start at 1
  bool with_unit = false;     // adds "cm" or "in" between the labels 1 and 2
  bool labels_at_edge = false;  // labels between the base line and the ticks
  bool inches = false;          // sixteenths of an inch instead of millimetres
  bool zero_at_right = false;   // measured from the far end
  bool ticks_up = false;        // ticks and labels on the +y side of the base line
};

struct AngularScale {
  double radius = 0.0;      // mm, where the ticks start
  double long_tick = 4.0;   // at degrees divisible by 10
  double mid_tick = 2.5;    // at degrees divisible by 5 and not 10
  double short_tick = 1.5;  // every other degree
  double label_height = 0.0;
  std::int32_t start = 0;  // degrees
  std::int32_t end = 180;
  bool inward = true;       // ticks run inward from the radius, labels inside
  bool end_labels = true;   // the start and end angles are labelled too
};

// Base line from (x, y) to x + length, zero at x (at x + length with
// zero_at_right). A length <= 0 gives an empty set; more than kMaxScaleTicks
// ticks fail with a sentence.
Result<mark_base::ArtRecord> linear_scale_paths(const LinearScale& scale, double x, double y);

// One label of a straight scale centred on the distance `centre` along it, its
// cap line at `top`, pinned inside x .. x + length (to the start when wider).
Result<mark_base::ArtRecord> scale_label_paths(const LinearScale& scale, std::string_view text, double centre, double x,
                                    double top);

// A protractor about (0, 0): a tick every degree from start to end, a label
// every ten degrees counted from the start. start >= end or radius <= 0 give
// an empty set; more than kMaxScaleTicks ticks fail.
Result<mark_base::ArtRecord> angular_scale_paths(const AngularScale& scale);

// The scale drawn along the segment from -> to (its own length, not the
// segment's), ticks on the right of that direction when `right_side`, added to
// the part's engraving under "ticks", and the straight outline edges holding
// the segment recorded as scale edge marks. Coincident end points fail; on any
// failure the part is dropped.
Result<part::PartGeometry> place_linear_scale(const LinearScale& scale, part::PartGeometry part,
                                                 geometry::Point from, geometry::Point to, bool right_side);

// The straight outline edges (no arc record, or a Straight one) that hold both
// points within 1e-4 mm, in outline order, as marks from vertex i to i + 1
// with the scale flag set.
std::vector<part::EdgeMark> outline_edges_along(const part::PartGeometry& part, geometry::Point from,
                                                   geometry::Point to);

part::PartGeometry mark_scale_edges(part::PartGeometry part, geometry::Point from, geometry::Point to);

}  // namespace kolvo::mark
