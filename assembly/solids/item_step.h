// The STEP model of an assembled item: one solid per placed part (an
// extrusion of its profile with its arcs, or its mesh where it has recesses),
// the arrangement mirrored in x about the middle of its bounds, handed to the
// STEP writer. The job export writes one for the
// parts as assembled and one for the parts moved apart.
#pragma once

#include <span>
#include <string>

#include "base/result.h"
#include "formats/solid.h"
#include "formats/step_error.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

class SolidStore;

// The writer's error as the user reads it: "invalid argument: " and its text.
std::string solid_error_message(const formats::StepError& error);

// A part with pockets other than countersinks is a faceted solid instead: its
// panel mesh with those pockets cut to their depth (arcs as chords), so that
// what seats in a rebate or a dado sits in free space; a mesh the writer
// refuses fails with its sentence.
// Otherwise the part's extrusion, named after it: its outline and holes as the profile
// (mirrored in y for a left-handed frame), laid in the plane of the frame's
// origin and x axis (made orthogonal to z) and swept along z by the piece's
// thickness. Holes that touch or overlap each other or the outline are
// united and cut from the outline first (the same material); a profile still
// refused fails with "{part}: " and the writer's sentence. Then, in this order,
// "zDir must not be degenerate", "xDir and zDir must not be parallel" and
// "thickness must be a positive finite value, got {}".
// A faceted part's mesh is the store's when one is given (an export's, so
// that the assembled and the exploded model of an item share it).
formats::StepResult<formats::Solid> placed_part_solid(const part::PlacedPart& part,
                                                          SolidStore* solids = nullptr);

// The STEP text of the parts mirrored in x, one solid per part in list order,
// or the first failure through solid_error_message ("a StepModel must contain
// at least one solid" for no parts). The list is not changed. A cancelled
// current token ends the call between parts with kCancelledText.
Result<std::string> write_step_model(const std::string& name, std::span<const part::PlacedPart> parts,
                                     SolidStore* solids = nullptr);

}  // namespace kolvo::assembly
