/*
 * Draws a part's face marks one after another onto its geometry, and picks out the edges of a
 * pivot foot. Each mark takes the part that the one before returned, so list order is drawing
 * order and the first error ends the walk. The drawing goes through a builder the caller passes
 * in.
 */
#include "product/build/elements/face_marks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "mark/face_marks.h"
#include "mark/mark_readers.h"
#include "product/build/elements/back_face.h"
#include "product/expr/definition_values.h"
#include "product/expr/part_sections.h"

namespace kolvo::product {

bool is_face_mark_kind(std::string_view kind) {
  return std::find(kFaceMarkKinds.begin(), kFaceMarkKinds.end(), kind) != kFaceMarkKinds.end();
}

const FaceMarkBuilder& face_mark_builder() {
  // A function-local static is built on the first call and lives to the end of the program, so a
  // caller may keep the reference.
  static const FaceMarkBuilder builder = [](const SpecTable& entry, EvalScope& scope, PartGeometry part,
                                            const mark::Settings& settings) -> Result<PartGeometry> {
    return mark::build_face_mark(scope, std::move(part), entry, settings);
  };
  return builder;
}

Result<PartGeometry> add_face_marks(PartGeometry part, EvalScope& scope, std::string_view part_name,
                                    const mark::Settings& settings, const FaceMarkBuilder& build) {
  const PartDef* def = part_def(scope.definition(), part_name);
  if (def == nullptr) return part;
  for (const SpecTable& entry : def->marks) {
    if (!is_face_mark_kind(entry.name)) continue;
    KOLVO_TRY(bool holds, eval_condition(scope, entry.when));
    if (!holds) continue;
    // Without a back argument the mark goes on the front; the argument is an expression, and an
    // error in reading it as a truth value fails the whole call.
    bool back = false;
    if (const TomlValue* back_value = entry.arg("back")) {
      KOLVO_TRY(ExprValue value, eval_toml_value(scope, *back_value));
      KOLVO_TRY(back, mark::expect_bool(std::move(value)));
    }
    if (!back) {
      KOLVO_TRY(part, build(entry, scope, std::move(part), settings));
      continue;
    }
    KOLVO_TRY(part, draw_on_back(std::move(part), [&](PartGeometry blank) {
                return build(entry, scope, std::move(blank), settings);
              }));
  }
  return part;
}

// With arm_outer 10 and reach 5, an edge from (-8, 0) to (8, 0) is kept, while (8, 0) to (8, 20)
// is dropped for its far end.
std::vector<EdgeMark> pivot_foot_edges(const geometry::Polygon& outline, double arm_outer, double reach) {
  std::vector<EdgeMark> edges;
  const auto& v = outline.vertices();
  const std::size_t n = v.size();
  auto inside = [&](geometry::Point p) { return std::abs(p.x) <= arm_outer && p.y <= reach; };
  for (std::size_t i = 0; i < n; ++i) {
    const bool straight = !outline.has_arcs() || !outline.edge_arcs()[i].is_arc();
    const geometry::Point a = v[i];
    const geometry::Point b = v[(i + 1) % n];
    if (straight && inside(a) && inside(b)) edges.push_back(EdgeMark{a, b, false, false});
  }
  return edges;
}

}  // namespace kolvo::product
