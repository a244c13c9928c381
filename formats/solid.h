// The solids of a STEP model: faceted solids of flat polygonal faces, and
// straight extrusions of a planar profile (edges straight or circular arcs).
// The constructors refuse anything not a closed, outward-facing solid, so the
// writer can trust what it gets.
//
// Millimetres. A face's corners run counter-clockwise seen from outside. An
// extrusion's frame is right-handed and orthonormal; profile point (u, v) at
// height h is origin + u x_dir + v y_dir + h z_dir, h from 0 to thickness.
// Point identity is exact (ExactPoint).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "formats/step_error.h"
#include "formats/vec3.h"
#include "geometry/polygon.h"

namespace kolvo::formats {

using Face = std::vector<Vec3>;

// From the sum of its corners' cross products (the last paired with the
// first); outward for a face turned the right way. Fails with
// "cannot normalize a zero-length vector" when that sum is shorter than 1e-12.
StepResult<Vec3> face_normal(const Face& corners);

// Outer ring counter-clockwise, holes clockwise, every ring simple, every hole
// strictly inside the outer ring and apart from the others, so the extrusion
// is a closed solid of the profile's area times its thickness.
struct Profile {
  geometry::Polygon outer;
  std::vector<geometry::Polygon> holes;

  // Reverses a ring the wrong way round (an outer of negative signed area, a
  // hole of positive). Refuses, in this order (holes from 1):
  // "the outline encloses no area", "the outline is not a simple ring" (it
  // crosses or touches itself), then per hole "hole {} encloses no area",
  // "hole {} is not a simple ring", "hole {} is not inside the outline" (also
  // when touching it), and last "holes {} and {} overlap or touch" for the
  // first such pair, each answered by the clip engine. Rings with a NaN or
  // infinite number are not asked: the writer refuses them.
  static StepResult<Profile> create(geometry::Polygon outer, std::vector<geometry::Polygon> holes);
};

struct FacetedShape {
  std::vector<Face> faces;
};

struct ExtrudedShape {
  Profile profile;
  Vec3 origin;
  Vec3 x_dir;  // unit, orthogonal to z_dir
  Vec3 y_dir;  // z_dir x x_dir
  Vec3 z_dir;  // unit
  double thickness = 0.0;  // mm, positive and finite
};

struct Rgb {
  double red = 0.0;  // 0 to 1, as the system uses them
  double green = 0.0;
  double blue = 0.0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class Solid {
 public:
  // Checks, the first failure deciding: at least 4 faces; per face at least 3
  // corners, none repeated by its successor, a normal, every corner within 1e-6
  // of the plane through the first; every directed edge used once and its
  // reverse too; a positive enclosed volume.
  static StepResult<Solid> from_faces(std::vector<Face> faces);
  // x_dir is made orthogonal to z_dir; neither need be unit length. Fails for a
  // z_dir shorter than 1e-9, an x_dir within 1e-9 of parallel, or a thickness
  // not positive and finite. NaN directions pass these tests; the writer
  // refuses them.
  static StepResult<Solid> extrude(Profile profile, Vec3 origin, Vec3 x_dir, Vec3 z_dir, double thickness);

  const FacetedShape* faceted() const { return std::get_if<FacetedShape>(&shape_); }
  const ExtrudedShape* extruded() const { return std::get_if<ExtrudedShape>(&shape_); }

  // Absent by default. A solid without a name takes the model's as its product
  // name; an empty name is a name.
  std::optional<Rgb> colour;
  std::optional<std::string> name;

 private:
  explicit Solid(FacetedShape shape) : shape_(std::move(shape)) {}
  explicit Solid(ExtrudedShape shape) : shape_(std::move(shape)) {}

  std::variant<FacetedShape, ExtrudedShape> shape_;
};

}  // namespace kolvo::formats
