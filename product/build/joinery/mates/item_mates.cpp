/*
 * Finds the joint mates of an item by asking one recogniser after another until one does not
 * decline. Families known by a part's section come first, then the shared producers, and the last
 * of those is held back so that a pumpkin stem's mates can join its result. A failure counts as an
 * answer and ends the search, so it is reported instead of passing to a later producer.
 */
#include "product/build/joinery/mates/item_mates.h"

#include <cstdint>
#include <string>

#include "base/not_built.h"
#include "product/build/joinery/mates/mate_producers.h"
#include "product/build/joinery/tab_row.h"
#include "product/build/joinery/tab_slot_mates.h"
#include "product/build/kinds/divider_layouts.h"

namespace kolvo::product {
namespace {

// The first part of the definition whose section `has` finds; null for none.
template <class Has>
const std::string* first_part(const Definition& definition, Has has) {
  // The result points at the name inside the definition, so it is good only while the definition
  // keeps that entry.
  for (const auto& [name, part] : definition.parts) {
    if (has(part)) return &name;
  }
  return nullptr;
}

// A family the program recognises but cannot assemble yet: a clear failure,
// never a guess by a later producer.
MateAnswer family_not_built(const char* family) {
  return MateAnswer::failed(not_built_yet(std::string(family) + "'s assembly").error);
}

MateAnswer prism_mates(EvalScope& scope) {
  const bool near_plate = first_part(scope.definition(), [](const PartDef& p) { return p.frustum.has_value(); });
  if (!near_plate) return MateAnswer::declined();
  return family_not_built("a prism");
}

MateAnswer pocket_stand_mates(EvalScope& scope) {
  if (!first_part(scope.definition(), [](const PartDef& p) { return p.pocket_stand.has_value(); })) {
    return MateAnswer::declined();
  }
  return family_not_built("a pocket stand");
}

MateAnswer tray_family_mates(EvalScope& scope) {
  if (!first_part(scope.definition(), [](const PartDef& p) { return p.tray.has_value(); })) {
    return MateAnswer::declined();
  }
  return family_not_built("a tray");
}

MateAnswer divider_tray_mates(EvalScope& scope) {
  if (!first_part(scope.definition(), [](const PartDef& p) { return p.divider_tray.has_value(); })) {
    return MateAnswer::declined();
  }
  return family_not_built("a divider tray");
}

MateAnswer stackable_bin_mates(EvalScope& scope) {
  if (!first_part(scope.definition(), [](const PartDef& p) { return p.stackable_bin.has_value(); })) {
    return MateAnswer::declined();
  }
  return family_not_built("a stackable bin");
}

// Unlike the families above, this adds to another producer's mates, so no stem means an empty list
// rather than a decline.
Result<Mates> pumpkin_stem_mates(EvalScope& scope) {
  if (!first_part(scope.definition(), [](const PartDef& p) { return p.pumpkin_stem.has_value(); })) return Mates{};
  return not_built_yet("a pumpkin stem's assembly");
}

Result<Mates> grid_mates(EvalScope& scope, const std::string& part) {
  KOLVO_TRY(DividerLayout layout, part_divider_layout(scope, part));
  // Fewer than two cells either way leaves no crossing, and that is a success with no mates.
  if (layout.x < 2 || layout.y < 2) return Mates{};
  const double t = layout.t;
  const double long_length = layout.internal_length;
  const double cross_length = layout.internal_width;
  const Segment long_edge{{{0, layout.internal_height}, {long_length, layout.internal_height}}};
  const Segment cross_edge{{{0, 0}, {cross_length, 0}}};
  Mates mates;
  // One half-lap is made per crossing of inner dividers: x = 3 and y = 2 give i = 1 with j = 1 and
  // 2, so two mates.
  for (std::uint32_t i = 1; i < layout.y; ++i) {
    for (std::uint32_t j = 1; j < layout.x; ++j) {
      // A length of 300 with 3 cells puts j = 1 at 100 and j = 2 at 200; multiplying by the length
      // first keeps the division in floating point.
      KOLVO_TRY(Segment tab, place_stretch_on_edge(long_edge, long_length * j / layout.x, t));
      KOLVO_TRY(Segment slot, place_stretch_on_edge(cross_edge, cross_length * i / layout.y, t));
      KOLVO_TRY(TabSlotMate made,
                make_tab_slot_mate(MateKind::HalfLap, "divider_long", tab, "divider_cross", slot, layout.fit, t));
      // i numbers the long strips, since it sets the place along the cross strip, and j numbers
      // the cross strips. Copies count from zero, so i = 1, j = 2 gives copies 0 and 1.
      KOLVO_TRY(TabSlotMate bound,
                with_copies(made, static_cast<std::int32_t>(i - 1), static_cast<std::int32_t>(j - 1)));
      mates.push_back(std::move(bound));
    }
  }
  return mates;
}

}  // namespace

MateAnswer divider_grid_mates(EvalScope& scope) {
  const std::string* part = first_part(scope.definition(), [](const PartDef& p) { return p.divider.has_value(); });
  if (!part) return MateAnswer::declined();
  return MateAnswer::from(grid_mates(scope, *part));
}

Result<Mates> item_mates(EvalScope& scope) {
  // The prism and pocket-stand families decide once recognised; the others
  // answer as producers do, and the walk goes on past a decline only.
  constexpr MateAnswer (*kFamilies[])(EvalScope&) = {
      prism_mates,        pocket_stand_mates, tray_family_mates, divider_tray_mates, divider_grid_mates,
      stackable_bin_mates,
  };
  for (auto family : kFamilies) {
    MateAnswer answer = family(scope);
    if (!answer.is_declined()) return std::move(answer).into_result();
  }
  const std::span<const MateProducer> producers = mate_producers();
  // The producer list must not be empty, or the size less one would wrap round.
  MateAnswer kind = first_answer(scope, producers.first(producers.size() - 1));
  if (!kind.is_declined()) return std::move(kind).into_result();
  // Only the last producer's mates get the stem's added; if that producer fails, the stem is not
  // looked at.
  KOLVO_TRY(Mates mates, std::move(producers.back().answer(scope)).into_result());
  KOLVO_TRY(Mates stem, pumpkin_stem_mates(scope));
  append_mates(mates, std::move(stem));
  return mates;
}

}  // namespace kolvo::product
