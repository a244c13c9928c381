// A named STEP model and its writer: the solids of one exchange file, written
// as ISO 10303-21 text under the AP214 schema (AUTOMOTIVE_DESIGN), millimetres,
// one advanced B-rep and one product per solid, an optional surface colour per
// solid. The whole text is built in memory; saving it is the caller's business.
#pragma once

#include <string>
#include <vector>

#include "formats/solid.h"
#include "formats/step_error.h"

namespace kolvo::formats {

class StepModel {
 public:
  // Fails with "a StepModel must contain at least one solid" for an empty list.
  static StepResult<StepModel> create(std::string name, std::vector<Solid> solids);

  const std::string& name() const { return name_; }
  const std::vector<Solid>& solids() const { return solids_; }

  // The complete file text. Entities are numbered 1, 2, 3 ... in writing
  // order; a faceted solid shares its vertices and edges between faces.
  // Fails with "cannot normalize a zero-length vector" for a zero-length edge
  // of an extruded ring, and refuses a model holding a non-finite number
  // (NaN or infinite coordinates, directions, radii or colours), which no STEP
  // reader could read back: "solid {} has a non-finite number: {}" with the
  // solid's place in the model, counting from 1. Names are written as STEP
  // strings: apostrophes and backslashes doubled, characters outside
  // printable ASCII as \X2\ or \X4\ hex groups. The model is not changed.
  StepResult<std::string> to_step() const;

 private:
  StepModel(std::string name, std::vector<Solid> solids) : name_(std::move(name)), solids_(std::move(solids)) {}

  std::string name_;
  std::vector<Solid> solids_;
};

}  // namespace kolvo::formats
