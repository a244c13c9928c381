// A named STEP model and its writer: ISO 10303-21 text under the AP214 schema
// (AUTOMOTIVE_DESIGN), millimetres, one advanced B-rep and one product per
// solid, an optional surface colour per solid. Built in memory.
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

  // Entities are numbered 1, 2, 3 ... in writing order; a faceted solid shares
  // its vertices and edges between faces. Fails with
  // "cannot normalize a zero-length vector" for a zero-length edge of an
  // extruded ring, and, as no STEP reader could read it back, with
  // "solid {} has a non-finite number: {}" (solids from 1) for NaN or infinite
  // coordinates, directions, radii or colours. Names are STEP strings:
  // apostrophes and backslashes doubled, characters outside printable ASCII as
  // \X2\ or \X4\ hex groups.
  StepResult<std::string> to_step() const;

 private:
  StepModel(std::string name, std::vector<Solid> solids) : name_(std::move(name)), solids_(std::move(solids)) {}

  std::string name_;
  std::vector<Solid> solids_;
};

}  // namespace kolvo::formats
