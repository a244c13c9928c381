/*
 * Builds the solids and records for the pieces of a product that are not cut from sheet.
 * product_printed_models walks the definition's printed entries, evaluates their numbers in one
 * scope and either generates a solid from them or attaches a shipped STEP text. The first failure
 * ends the walk and discards the models gathered so far.
 */
#include "product/printed_models.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "product/builders/checks/hardware_solids.h"
#include "product/defined_product.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {
namespace {

using formats::Face;
using formats::Rgb;
using formats::Solid;
using P3 = formats::Vec3;


// Colour channels run from 0 to 1, hence the division by 255.
constexpr Rgb kDieColour{58.0 / 255, 42.0 / 255, 32.0 / 255};
constexpr Rgb kTipColour{236.0 / 255, 228.0 / 255, 210.0 / 255};

Result<Solid> solid_of(std::vector<Face> faces) {
  auto solid = Solid::from_faces(std::move(faces));
  if (!solid) return fail(solid.error().text());
  return std::move(solid).value();
}

Result<std::uint32_t> model_count(definition::EvalScope& scope, const definition::SpecTable& entry) {
  KOLVO_TRY(double count, definition::spec_table_require_number(scope, entry, "count"));
  return definition::whole_number_in_range(count);
}

}  // namespace

// Both rings of corners are computed once and reused for the bottom and the top, so neighbouring
// faces meet in exactly equal points and the shell closes without rounding gaps.
Result<Solid> standoff_solid(double d, double bore, double length) {
  std::array<P3, kStandoffSectors> outer;
  std::array<P3, kStandoffSectors> inner;
  for (int k = 0; k < kStandoffSectors; ++k) {
    const double angle = k * 2 * std::numbers::pi / kStandoffSectors;
    outer[k] = {d / 2 * std::cos(angle), d / 2 * std::sin(angle), 0};
    inner[k] = {bore / 2 * std::cos(angle), bore / 2 * std::sin(angle), 0};
  }
  const auto at = [](P3 p, double z) { return P3{p.x, p.y, z}; };
  std::vector<Face> faces;
  // Each sector adds a top, a bottom, an outer and an inner face, 192 in all for 48 sectors.
  faces.reserve(4 * kStandoffSectors);
  for (int k = 0; k < kStandoffSectors; ++k) {
    // The last sector closes on the first sector's own corners.
    const int n = (k + 1) % kStandoffSectors;
    // The corners run counter-clockwise as seen from outside the material. The bottom and the
    // inner wall therefore list theirs the opposite way round from the top and the outer wall;
    // changing one order would turn that face's normal into the solid.
    faces.push_back({at(outer[k], length), at(outer[n], length), at(inner[n], length), at(inner[k], length)});
    faces.push_back({at(outer[k], 0), at(inner[k], 0), at(inner[n], 0), at(outer[n], 0)});
    faces.push_back({at(outer[k], 0), at(outer[n], 0), at(outer[n], length), at(outer[k], length)});
    faces.push_back({at(inner[n], 0), at(inner[k], 0), at(inner[k], length), at(inner[n], length)});
  }
  return solid_of(std::move(faces));
}

// Corners A, B and C lie in the plane z = 0 and D stands above their centroid. For an edge of 20,
// C is (10, 17.32, 0) and D is (10, 5.77, 16.33).
Result<DieSolids> die_solids(double a) {
  const P3 A{0, 0, 0};
  const P3 B{a, 0, 0};
  const P3 C{a / 2, a * std::sqrt(3.0) / 2, 0};
  const P3 D{a / 2, a * std::sqrt(3.0) / 6, a * std::sqrt(2.0 / 3.0)};
  // The point lies a quarter of the way from the first argument, so the order matters: quarter(C,
  // A) is near C. With an edge of 20 the cut is 5 mm from the corner, and each tip is a
  // tetrahedron of edge 5.
  const auto quarter = [](P3 from, P3 to) { return from + (to - from) / 4; };
  const P3 ca = quarter(C, A), cb = quarter(C, B), cd = quarter(C, D);
  const P3 da = quarter(D, A), db = quarter(D, B), dc = quarter(D, C);
  // The mean of the four corners, a quarter of the way up to D. It stays inside the body after
  // both cuts and so can tell the outer side of each face.
  const P3 centre{a / 2, a * std::sqrt(3.0) / 6, a * std::sqrt(2.0 / 3.0) / 4};
  std::vector<Face> faces;
  // ABC and ABD each lose one corner and become quadrilaterals; the two faces that hold both C and
  // D become pentagons; the last two triangles close the cuts. Their windings are not uniform as
  // listed, which is why each passes through face_outward.
  for (const Face& face : {Face{A, B, cb, ca}, Face{A, B, db, da}, Face{A, ca, cd, dc, da}, Face{B, cb, cd, dc, db},
                           Face{ca, cb, cd}, Face{da, db, dc}}) {
    faces.push_back(face_outward(face, centre));
  }
  KOLVO_TRY(Solid body, solid_of(std::move(faces)));
  body.colour = kDieColour;
  KOLVO_TRY(Solid tip_c, tetrahedron_solid(C, ca, cb, cd, kTipColour));
  KOLVO_TRY(Solid tip_d, tetrahedron_solid(D, da, db, dc, kTipColour));
  return DieSolids{std::move(body), std::move(tip_c), std::move(tip_d)};
}

Result<std::vector<std::shared_ptr<const PrintedModel>>> product_printed_models(const DefinedProduct& product,
                                                                                 const Settings& settings) {
  KOLVO_TRY(definition::EvalScope scope, product.scope(settings));
  const std::vector<definition::SpecTable> entries = product.definition().printed;
  std::vector<std::shared_ptr<const PrintedModel>> models;
  for (const definition::SpecTable& entry : entries) {
    // Tested before the name and the arguments, so an entry that is switched off cannot fail for
    // an unknown name or a missing number.
    KOLVO_TRY(bool wanted, definition::eval_condition(scope, entry.when));
    if (!wanted) continue;
    if (entry.name == "standoff") {
      KOLVO_TRY(double d, definition::spec_table_require_number(scope, entry, "d"));
      KOLVO_TRY(double bore, definition::spec_table_require_number(scope, entry, "bore"));
      KOLVO_TRY(double length, definition::spec_table_require_number(scope, entry, "length"));
      KOLVO_TRY(std::uint32_t count, model_count(scope, entry));
      // The measures have been evaluated by now, so a missing one fails even at count 0, but no
      // solid is built.
      if (count == 0) continue;
      KOLVO_TRY(Solid solid, standoff_solid(d, bore, length));
      PrintedModel model{"standoff", {}, {}, std::nullopt, count};
      model.bodies.push_back(ModelBody{std::nullopt, std::move(solid)});
      models.push_back(std::make_shared<const PrintedModel>(std::move(model)));
    } else if (entry.name == "tetra_dice") {
      KOLVO_TRY(double edge, definition::spec_table_require_number(scope, entry, "edge"));
      KOLVO_TRY(DieSolids die, die_solids(edge));
      // The four dice are fixed here; a count in the entry is not read.
      PrintedModel model{"die", {}, {}, std::nullopt, 4};
      model.bodies.push_back(ModelBody{kDieColour, std::move(die.body)});
      model.accents.push_back(ModelBody{kTipColour, std::move(die.tip_c)});
      model.accents.push_back(ModelBody{kTipColour, std::move(die.tip_d)});
      models.push_back(std::make_shared<const PrintedModel>(std::move(model)));
    } else if (entry.name == "step_file") {
      const definition::TomlValue* file = entry.arg("file");
      if (file == nullptr || !file->is_string()) return fail("step_file has no file");
      KOLVO_TRY(std::uint32_t count, model_count(scope, entry));
      const std::string& name = file->as_string();
      const std::optional<std::string_view> text = shipped_printed_model(name);
      // Looked up before the count is tested, so an unknown file name is an error even when no
      // copies are wanted.
      if (!text) return fail("no shipped printed part " + name);
      if (count == 0) continue;
      // Seven is the length of the prefix; a name without it is kept whole.
      std::string model_name = name.starts_with("skadis_") ? name.substr(7) : name;
      models.push_back(std::make_shared<const PrintedModel>(
          PrintedModel{std::move(model_name), {}, {}, std::string(*text), count}));
    } else {
      return fail("no printed part " + entry.name);
    }
  }
  return models;
}

}  // namespace kolvo::product
