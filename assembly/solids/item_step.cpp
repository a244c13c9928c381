#include "assembly/solids/item_step.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "assembly/solids/panel_solid.h"
#include "assembly/solids/solid_store.h"
#include "base/cancellation.h"
#include "formats/step_model.h"
#include "geometry/boolean_ops.h"
#include "part/part_faces.h"

namespace kolvo::assembly {
namespace {

using formats::Profile;
using formats::StepError;
using formats::StepResult;
using geometry::Polygon;

formats::Vec3 vec(const part::Vec3& v) { return {v[0], v[1], v[2]}; }

// The material of a profile whose holes the writer refused: the outline less
// the union of its holes, when that is one ring with holes inside it.
std::optional<Profile> united_profile(const Polygon& outline, const std::vector<Polygon>& holes) {
  auto cut_away = geometry::polygon_union(holes, {});
  if (!cut_away) return std::nullopt;
  auto material = geometry::polygon_difference(geometry::PolygonSet(std::vector<Polygon>{outline}),
                                               cut_away->polygons());
  if (!material) return std::nullopt;
  std::optional<Polygon> outer;
  std::vector<Polygon> inner;
  for (const Polygon& ring : material->polygons()) {
    if (ring.signed_area() > 0) {
      if (outer) return std::nullopt;  // the holes cut the part apart
      outer = ring;
    } else {
      inner.push_back(ring);
    }
  }
  if (!outer) return std::nullopt;
  auto profile = Profile::create(std::move(*outer), std::move(inner));
  if (!profile) return std::nullopt;
  return std::move(profile).value();
}

StepResult<Profile> part_profile(const std::string& name, Polygon outline, std::vector<Polygon> holes) {
  auto profile = Profile::create(outline, holes);
  if (profile) return profile;
  if (!holes.empty()) {
    if (std::optional<Profile> mended = united_profile(outline, holes)) return std::move(*mended);
  }
  return formats::fail(StepError::invalid_argument(name + ": " + profile.error().message));
}

// A pocket that something seats in (a rebate, a dado, a recess), as opposed to
// a countersink, which only a screw head meets.
bool is_recess(const part::Pocket& pocket) { return !pocket.countersink; }

bool has_recess(const part::PartGeometry& g) {
  return std::any_of(g.pockets.begin(), g.pockets.end(), is_recess);
}

// A part with recesses as a faceted solid: the panel mesh, with the recesses
// cut to their depth, placed by the part's frame. An extrusion cannot hold a
// recess, and a part that seats another in a recess must leave it room.
// Countersinks stay out, as they do from the extrusions.
StepResult<formats::Solid> recessed_part_solid(const part::PlacedPart& part, SolidStore* solids) {
  part::PartGeometry g = *part.part;
  std::erase_if(g.pockets, [](const part::Pocket& pocket) { return !is_recess(pocket); });
  SolidStore::Mesh mesh;
  if (solids != nullptr) {
    auto stored = solids->mesh(g, false);
    if (!stored) return formats::fail(StepError::invalid_argument(part.name + ": " + stored.error().message));
    mesh = std::move(*stored);
  } else {
    auto built = build_panel_mesh(g, false);
    if (!built) return formats::fail(StepError::invalid_argument(part.name + ": " + built.error().message));
    mesh = std::make_shared<const PanelMesh>(std::move(*built));
  }
  std::vector<formats::Face> faces;
  faces.reserve(mesh->size());
  for (const SolidTriangle& t : place_solid_triangles(part, 0, *mesh)) faces.push_back({t.a, t.b, t.c});
  auto solid = formats::Solid::from_faces(std::move(faces));
  if (!solid) return solid;
  solid->name = part.name;
  return solid;
}

}  // namespace

std::string solid_error_message(const StepError& error) { return error.text(); }

StepResult<formats::Solid> placed_part_solid(const part::PlacedPart& part, SolidStore* solids) {
  if (!part.part) return formats::fail(StepError::invalid_argument(part.name + " has no piece"));
  const part::PartGeometry& g = *part.part;
  if (has_recess(g)) return recessed_part_solid(part, solids);
  const formats::Vec3 x = vec(part.frame.u), y = vec(part.frame.v), z = vec(part.frame.w);
  const double det = formats::dot(formats::cross(x, y), z);
  Polygon outline = g.outline;
  std::vector<Polygon> holes = g.holes;
  if (det < 0) {
    for (Polygon& hole : holes) {
      auto mirrored = part::mirrored_y(hole, 0.0);
      if (!mirrored) return formats::fail(StepError::invalid_argument(mirrored.error().message));
      hole = std::move(mirrored).value();
    }
    auto mirrored = part::mirrored_y(outline, 0.0);
    if (!mirrored) return formats::fail(StepError::invalid_argument(mirrored.error().message));
    outline = std::move(mirrored).value();
  }
  auto profile = part_profile(part.name, std::move(outline), std::move(holes));
  if (!profile) return formats::fail(std::move(profile).error());
  auto solid = formats::Solid::extrude(std::move(profile).value(), vec(part.frame.origin), x, z, g.thickness);
  if (!solid) return solid;
  solid->name = part.name;
  return solid;
}

Result<std::string> write_step_model(const std::string& name, std::span<const part::PlacedPart> parts,
                                     SolidStore* store) {
  std::vector<formats::Solid> solids;
  {
    const std::vector<part::PlacedPart> mirrored = part::mirror_placed_parts_x(parts);
    solids.reserve(mirrored.size());
    for (const part::PlacedPart& part : mirrored) {
      if (current_token_cancelled()) return fail(std::string(kCancelledText));
      auto solid = placed_part_solid(part, store);
      if (!solid) return fail(solid_error_message(solid.error()));
      solids.push_back(std::move(solid).value());
    }
  }
  if (current_token_cancelled()) return fail(std::string(kCancelledText));
  auto model = formats::StepModel::create(name, std::move(solids));
  if (!model) return fail(solid_error_message(model.error()));
  auto text = model->to_step();
  if (!text) return fail(solid_error_message(text.error()));
  return std::move(text).value();
}

}  // namespace kolvo::assembly
