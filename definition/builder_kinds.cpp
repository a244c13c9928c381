/*
 * Holds one constant table of builder kinds and serves it three ways: in row order, in index order
 * and by name. The lookups hand out views of or pointers to the same static rows, so results stay
 * valid for the whole program and can be compared by address.
 */
#include "definition/builder_kinds.h"

#include <algorithm>
#include <array>

namespace kolvo::definition {

namespace {

using enum KindValues;

// Row order and index are independent: pumpkin_stem is the first row but has index 7, while
// qr_plate is last with index 0.
constexpr std::array<BuilderKind, 22> kKinds = {{
    {"pumpkin_stem", 7, &PartDef::pumpkin_stem, Layout},
    {"tray", 8, &PartDef::tray, Plate},
    {"divider_tray", 9, &PartDef::divider_tray, Layout},
    {"divider", 10, &PartDef::divider, Layout},
    {"stackable_bin", 11, &PartDef::stackable_bin, Layout},
    {"bin_clip", 12, &PartDef::bin_clip, Plate},
    {"dice_tower", 13, &PartDef::dice_tower, Layout},
    {"ur_box", 14, &PartDef::ur_box, Layout},
    {"rack_mini", 15, &PartDef::rack_mini, Layout},
    {"rack_cantilever", 16, &PartDef::rack_cantilever, Layout},
    {"rack_shelf", 17, &PartDef::rack_shelf, Layout},
    {"rack_manager", 21, &PartDef::rack_manager, Layout},
    {"rack_rail", 20, &PartDef::rack_rail, Layout},
    {"rack_baffle", 19, &PartDef::rack_baffle, Plate},
    {"rack_panel", 18, &PartDef::rack_panel, Layout},
    {"cabinet", 6, &PartDef::cabinet, Layout},
    {"pocket_stand", 5, &PartDef::pocket_stand, Plate},
    {"frustum", 4, &PartDef::frustum, Plate},
    {"tile", 3, &PartDef::tile, Plate},
    {"upright_fob", 2, &PartDef::upright_fob, Layout},
    {"skadis_panel", 1, &PartDef::skadis_panel, Layout},
    {"qr_plate", 0, &PartDef::qr_plate, Layout},
}};

// Every index from 0 up, each once.
constexpr bool indices_are_a_permutation() {
  std::array<bool, kKinds.size()> seen{};
  for (const BuilderKind& kind : kKinds) {
    if (kind.index >= kKinds.size() || seen[kind.index]) return false;
    seen[kind.index] = true;
  }
  return true;
}
// A row left out of the 22 would be filled with defaults, so its index 0 would clash with qr_plate
// and stop the build.
static_assert(indices_are_a_permutation());

}  // namespace

std::span<const BuilderKind> builder_kinds() { return kKinds; }

std::span<const BuilderKind* const> builder_kinds_by_index() {
  static const std::array<const BuilderKind*, kKinds.size()> ordered = [] {
    std::array<const BuilderKind*, kKinds.size()> rows{};
    // Fills every slot only because the indices are a permutation; a gap would leave a null
    // pointer.
    for (const BuilderKind& kind : kKinds) rows[kind.index] = &kind;
    return rows;
  }();
  return ordered;
}

// Exact, case-sensitive scan; an unknown name gives null.
const BuilderKind* builder_kind(std::string_view name) {
  auto found = std::find_if(kKinds.begin(), kKinds.end(), [&](const BuilderKind& kind) { return kind.name == name; });
  return found == kKinds.end() ? nullptr : &*found;
}

}  // namespace kolvo::definition
