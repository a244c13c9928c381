// The STEP model of an assembled item: one solid per placed part (an extrusion
// of its profile with its arcs, or its mesh where it has recesses), mirrored
// in x about the middle of its bounds. The job export writes one assembled and
// one exploded.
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

// A part with pockets other than countersinks is a faceted solid: its panel
// mesh with those pockets cut to depth (arcs as chords), so what seats in a
// rebate or a dado sits in free space; taken from the store when given, so an
// item's assembled and exploded models share it. A refused mesh fails with the
// writer's sentence.
// Otherwise the part's extrusion, named after it: outline and holes as the
// profile (mirrored in y for a left-handed frame) in the plane of the frame's
// origin and x axis (made orthogonal to z), swept along z by the thickness.
// Holes touching each other or the outline are united and cut first; a profile
// still refused fails with "{part}: " and the writer's sentence. Then, in this
// order, "zDir must not be degenerate", "xDir and zDir must not be parallel"
// and "thickness must be a positive finite value, got {}".
formats::StepResult<formats::Solid> placed_part_solid(const part::PlacedPart& part,
                                                          SolidStore* solids = nullptr);

// One solid per part in list order, or the first failure through
// solid_error_message ("a StepModel must contain at least one solid" for no
// parts). A cancelled current token ends the call between parts with
// kCancelledText.
Result<std::string> write_step_model(const std::string& name, std::span<const part::PlacedPart> parts,
                                     SolidStore* solids = nullptr);

}  // namespace kolvo::assembly
