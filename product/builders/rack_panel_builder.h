// The rack panel's kind builder: the faceplate screwed to a rack's rails,
// with its ear slots, then each of its rack marks in the order written (fans,
// a pass-through slot, vents, keystone rows, cable-manager slots, baffle
// mortises), then its face marks and maker's marks. Panel coordinates,
// millimetres, origin at the lower-left corner.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The whole faceplate; a part without a definition entry still gets the plate,
// its ear slots and the maker's marks. The first failure of any step is the
// result; a mark of another kind, or one whose `when` is false, changes
// nothing.
Result<part::PartGeometry> build_rack_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The steps of the rack marks, each on the part so far.
Result<part::PartGeometry> add_rack_fans(part::PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                   const definition::SpecTable& section);
Result<part::PartGeometry> add_rack_slot(part::PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                   const definition::SpecTable& section);
Result<part::PartGeometry> add_rack_vents(part::PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                    const definition::SpecTable& section, const mark_base::Settings& settings);
// The jacks in their pockets, numbered from 1 across the groups. With `ports`
// 0 as many as the work field holds, clear of the maker's-mark strip.
Result<part::PartGeometry> add_rack_keystones(part::PartGeometry panel, definition::EvalScope& scope, std::string_view part);
// "rack_manager_slots names the finger" unless `finger` is a plain text.
Result<part::PartGeometry> add_rack_manager_slots(part::PartGeometry panel, definition::EvalScope& scope, const definition::SpecTable& section);
// "rack_baffle_mortises names a baffle" unless `baffle` is a plain text.
Result<part::PartGeometry> add_rack_baffle_mortises(part::PartGeometry panel, definition::EvalScope& scope, const definition::SpecTable& section);

}  // namespace kolvo::product
