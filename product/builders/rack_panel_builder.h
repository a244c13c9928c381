// The rack panel's kind builder: the faceplate with ear slots, its rack marks
// in order (fans, pass-through slot, vents, keystone rows, cable-manager slots,
// baffle mortises), then face and maker's marks. Millimetres, origin lower-left.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Without a definition entry: still the plate, ear slots and maker's marks.
// The first step failure is the result; other kinds of mark, or false `when`s,
// change nothing.
Result<part::PartGeometry> build_rack_panel(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The rack marks' steps, each on the part so far.
Result<part::PartGeometry> add_rack_fans(part::PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                   const definition::SpecTable& section);
Result<part::PartGeometry> add_rack_slot(part::PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                   const definition::SpecTable& section);
Result<part::PartGeometry> add_rack_vents(part::PartGeometry panel, definition::EvalScope& scope, std::string_view part,
                                    const definition::SpecTable& section, const mark_base::Settings& settings);
// Numbered from 1 across the groups; `ports` 0: as many as the work field
// holds clear of the mark strip.
Result<part::PartGeometry> add_rack_keystones(part::PartGeometry panel, definition::EvalScope& scope, std::string_view part);
// "rack_manager_slots names the finger" unless `finger` is a plain text.
Result<part::PartGeometry> add_rack_manager_slots(part::PartGeometry panel, definition::EvalScope& scope, const definition::SpecTable& section);
// "rack_baffle_mortises names a baffle" unless `baffle` is a plain text.
Result<part::PartGeometry> add_rack_baffle_mortises(part::PartGeometry panel, definition::EvalScope& scope, const definition::SpecTable& section);

}  // namespace kolvo::product
