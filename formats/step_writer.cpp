// StepModel::to_step: the ISO 10303-21 text of a model. Entities are written
// straight into one growing text and numbered in writing order, so every
// reference points back to an entity already written.
//
// Invariants of the written file:
//  1. Entities 1 to 7 are the fixed application and unit contexts; #1 is the
//     application context and #7 the geometric representation context.
//  2. Ids run 1, 2, 3 ... without gaps; no entity refers forward.
//  3. Within a solid every EDGE_CURVE is used by exactly two ORIENTED_EDGEs of
//     opposite sense, so each shell is closed and consistently oriented.
#include "formats/step_model.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/float_text.h"
#include "base/unicode.h"
#include "formats/number_formats.h"

namespace kolvo::formats {
namespace {

using Id = std::uint32_t;

constexpr std::string_view kHeaderTail =
    "','',(''),(''),'lib-vinch','','');\n"
    "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\n"
    "ENDSEC;\n"
    "DATA;\n";

constexpr std::string_view kContexts[] = {
    "APPLICATION_CONTEXT('automotive design')",
    "APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1)",
    "(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.))",
    "(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.))",
    "(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT())",
    "UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.0E-6),#3,'distance_accuracy_value','confusion accuracy')",
    "(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#6))"
    "GLOBAL_UNIT_ASSIGNED_CONTEXT((#3,#4,#5))REPRESENTATION_CONTEXT('',''))",
};
constexpr Id kApplicationContext = 1;
constexpr Id kGeometricContext = 7;

StepError zero_length() { return StepError::invalid_argument("cannot normalize a zero-length vector"); }

// The text under construction and the entity counter, with the entity groups
// that several solids share (points, directions, placements, lines, vertices,
// circles). A non-finite real is written like any other but remembered, so the
// caller can refuse the model.
class EntityWriter {
 public:
  EntityWriter() { out_.reserve(4096); }

  std::string& text() { return out_; }
  std::optional<double> non_finite() const { return non_finite_; }

  // "#N=" ... ";\n" around one entity.
  Id open() {
    const Id id = next_id_++;
    out_ += '#';
    number(id);
    out_ += '=';
    return id;
  }
  void close() { out_ += ";\n"; }

  // An entity with fixed text.
  Id fixed(std::string_view text) {
    const Id id = open();
    out_ += text;
    close();
    return id;
  }

  void number(Id value) {
    char buf[12];
    const auto written = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, written.ptr);
  }
  void ref(Id id) {
    out_ += '#';
    number(id);
  }
  void real(double value) {
    if (!std::isfinite(value) && !non_finite_) non_finite_ = value;
    write_step_real(out_, value);
  }
  void triple(const Vec3& v) {
    out_ += '(';
    real(v.x);
    out_ += ',';
    real(v.y);
    out_ += ',';
    real(v.z);
    out_ += ')';
  }
  // A string body: apostrophes and backslashes doubled (a lone backslash would
  // start an escape directive). The exchange structure carries only printable
  // ASCII, so every other character is written as a \X2\ (basic plane) or
  // \X4\ (beyond it) hex group; bytes that are not UTF-8 count as U+FFFD.
  void string_body(std::string_view text) {
    for (char32_t c : unicode::decode_utf8(text)) {
      if (c == '\'' || c == '\\') {
        out_ += static_cast<char>(c);
        out_ += static_cast<char>(c);
      } else if (c >= 0x20 && c <= 0x7E) {
        out_ += static_cast<char>(c);
      } else {
        const bool basic = c <= 0xFFFF;
        out_ += basic ? "\\X2\\" : "\\X4\\";
        hex(static_cast<std::uint32_t>(c), basic ? 4 : 8);
        out_ += "\\X0\\";
      }
    }
  }
  // `digits` upper-case hex digits of value, leading zeros kept.
  void hex(std::uint32_t value, int digits) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out_ += kHex[(value >> shift) & 0xF];
  }
  void logical(bool value) { out_ += value ? ".T." : ".F."; }
  void ref_list(const std::vector<Id>& ids) {
    out_ += '(';
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) out_ += ',';
      ref(ids[i]);
    }
    out_ += ')';
  }

  Id point(const Vec3& p) {
    const Id id = open();
    out_ += "CARTESIAN_POINT('',";
    triple(p);
    out_ += ')';
    close();
    return id;
  }
  StepResult<Id> direction(const Vec3& d) {
    const double len = length(d);
    if (len < 1e-12) return fail(zero_length());
    const Id id = open();
    out_ += "DIRECTION('',";
    triple(d / len);
    out_ += ')';
    close();
    return id;
  }
  // The reference direction is written as given, not made orthogonal to the axis.
  StepResult<Id> placement(const Vec3& p, const Vec3& axis, const Vec3& ref_dir) {
    const Id at = point(p);
    KOLVO_TRY(const Id axis_id, direction(axis));
    KOLVO_TRY(const Id ref_id, direction(ref_dir));
    const Id id = open();
    out_ += "AXIS2_PLACEMENT_3D('',";
    ref(at);
    out_ += ',';
    ref(axis_id);
    out_ += ',';
    ref(ref_id);
    out_ += ')';
    close();
    return id;
  }
  StepResult<Id> line(const Vec3& p, const Vec3& d) {
    KOLVO_TRY(const Id dir, direction(d));
    const Id vector = open();
    out_ += "VECTOR('',";
    ref(dir);
    out_ += ",1.0)";
    close();
    const Id at = point(p);
    const Id id = open();
    out_ += "LINE('',";
    ref(at);
    out_ += ',';
    ref(vector);
    out_ += ')';
    close();
    return id;
  }
  Id vertex(const Vec3& p) {
    const Id at = point(p);
    const Id id = open();
    out_ += "VERTEX_POINT('',";
    ref(at);
    out_ += ')';
    close();
    return id;
  }
  StepResult<Id> circle(const Vec3& centre, double radius, const Vec3& z, const Vec3& x) {
    KOLVO_TRY(const Id frame, placement(centre, z, x));
    const Id id = open();
    out_ += "CIRCLE('',";
    ref(frame);
    out_ += ',';
    real(radius);
    out_ += ')';
    close();
    return id;
  }
  Id edge_curve(Id from, Id to, Id curve, bool same_sense) {
    const Id id = open();
    out_ += "EDGE_CURVE('',";
    ref(from);
    out_ += ',';
    ref(to);
    out_ += ',';
    ref(curve);
    out_ += ',';
    logical(same_sense);
    out_ += ')';
    close();
    return id;
  }
  Id oriented_edge(Id edge, bool sense) {
    const Id id = open();
    out_ += "ORIENTED_EDGE('',*,*,";
    ref(edge);
    out_ += ',';
    logical(sense);
    out_ += ')';
    close();
    return id;
  }
  // EDGE_LOOP over `edges`, then its FACE_OUTER_BOUND (outer) or FACE_BOUND.
  Id bound(const std::vector<Id>& edges, bool outer) {
    const Id loop = open();
    out_ += "EDGE_LOOP('',";
    ref_list(edges);
    out_ += ')';
    close();
    const Id id = open();
    out_ += outer ? "FACE_OUTER_BOUND('',": "FACE_BOUND('',";
    ref(loop);
    out_ += ",.T.)";
    close();
    return id;
  }
  Id plane(Id frame) {
    const Id id = open();
    out_ += "PLANE('',";
    ref(frame);
    out_ += ')';
    close();
    return id;
  }
  Id advanced_face(const std::vector<Id>& bounds, Id surface, bool same_sense) {
    const Id id = open();
    out_ += "ADVANCED_FACE('',";
    ref_list(bounds);
    out_ += ',';
    ref(surface);
    out_ += ',';
    logical(same_sense);
    out_ += ')';
    close();
    return id;
  }
  // CLOSED_SHELL over the faces and the MANIFOLD_SOLID_BREP of it.
  Id brep(const std::vector<Id>& faces) {
    const Id shell = open();
    out_ += "CLOSED_SHELL('',";
    ref_list(faces);
    out_ += ')';
    close();
    const Id id = open();
    out_ += "MANIFOLD_SOLID_BREP('',";
    ref(shell);
    out_ += ')';
    close();
    return id;
  }

 private:
  std::string out_;
  Id next_id_ = 1;
  std::optional<double> non_finite_;
};

// --- Faceted solids: vertices and edges shared between faces by exact identity.

StepResult<Id> write_faceted(EntityWriter& w, const FacetedShape& shape) {
  std::unordered_map<ExactPoint, Id, ExactPointHash> vertices;
  std::unordered_map<ExactEdge, Id, ExactPointHash> edges;
  auto vertex_of = [&](const Vec3& p) {
    auto [it, fresh] = vertices.try_emplace(ExactPoint(p), 0);
    if (fresh) it->second = w.vertex(p);
    return it->second;
  };

  std::vector<Id> faces;
  faces.reserve(shape.faces.size());
  for (const Face& face : shape.faces) {
    std::vector<Id> loop;
    loop.reserve(face.size());
    for (std::size_t i = 0; i < face.size(); ++i) {
      const Vec3& a = face[i];
      const Vec3& b = face[(i + 1) % face.size()];
      const ExactEdge forward{ExactPoint(a), ExactPoint(b)};
      Id edge = 0;
      bool sense = true;
      if (auto it = edges.find(forward); it != edges.end()) {
        edge = it->second;
      } else if (auto back = edges.find(ExactEdge{forward.to, forward.from}); back != edges.end()) {
        edge = back->second;
        sense = false;
      } else {
        KOLVO_TRY(const Id curve, w.line(a, b - a));
        const Id from = vertex_of(a);
        const Id to = vertex_of(b);
        edge = w.edge_curve(from, to, curve, true);
        edges.emplace(forward, edge);
      }
      loop.push_back(w.oriented_edge(edge, sense));
    }
    const Id bound = w.bound(loop, true);
    KOLVO_TRY(const Vec3 normal, face_normal(face));
    KOLVO_TRY(const Id frame, w.placement(face[0], normal, face[1] - face[0]));
    faces.push_back(w.advanced_face({bound}, w.plane(frame), true));
  }
  return w.brep(faces);
}

// --- Extruded solids: per ring, vertices at both heights, bottom, top and
// vertical edges; then the side faces, the bottom face and the top face.

struct RingEntities {
  std::vector<Id> bottom_vertices, top_vertices;
  std::vector<Id> bottom_edges, top_edges, vertical_edges;
};

class Extrusion {
 public:
  Extrusion(EntityWriter& w, const ExtrudedShape& shape) : w_(w), s_(shape) {
    rings_.push_back(&shape.profile.outer);
    for (const geometry::Polygon& hole : shape.profile.holes) rings_.push_back(&hole);
  }

  StepResult<Id> write() {
    std::vector<RingEntities> entities(rings_.size());
    for (std::size_t r = 0; r < rings_.size(); ++r) KOLVO_TRY_STATUS(write_ring_edges(*rings_[r], entities[r]));
    std::vector<Id> faces;
    for (std::size_t r = 0; r < rings_.size(); ++r) KOLVO_TRY_STATUS(write_side_faces(*rings_[r], entities[r], faces));
    KOLVO_TRY(const Id bottom, write_cap(entities, false));
    KOLVO_TRY(const Id top, write_cap(entities, true));
    faces.push_back(bottom);
    faces.push_back(top);
    return w_.brep(faces);
  }

 private:
  // The frame point of profile point (u, v) at height h.
  Vec3 at(double u, double v, double h) const { return s_.origin + s_.x_dir * u + s_.y_dir * v + s_.z_dir * h; }
  Vec3 at(geometry::Point p, double h) const { return at(p.x, p.y, h); }

  static const geometry::EdgeSegment* arc_of(const geometry::Polygon& ring, std::size_t k) {
    if (!ring.has_arcs()) return nullptr;
    const geometry::EdgeSegment& segment = ring.segments()[k];
    return segment.is_arc() ? &segment : nullptr;
  }

  // One edge of the ring at height h between the two vertex entities.
  StepResult<Id> write_edge(const geometry::Polygon& ring, std::size_t k, double h, Id from, Id to) {
    const auto& v = ring.vertices();
    if (const geometry::EdgeSegment* arc = arc_of(ring, k)) {
      KOLVO_TRY(const Id curve, w_.circle(at(arc->centre, h), arc->radius, s_.z_dir, s_.x_dir));
      return w_.edge_curve(from, to, curve, arc->sweep > 0);
    }
    const Vec3 start = at(v[k], h);
    KOLVO_TRY(const Id curve, w_.line(start, at(v[(k + 1) % v.size()], h) - start));
    return w_.edge_curve(from, to, curve, true);
  }

  StepStatus write_ring_edges(const geometry::Polygon& ring, RingEntities& e) {
    const auto& v = ring.vertices();
    const std::size_t n = v.size();
    for (std::size_t k = 0; k < n; ++k) {
      e.bottom_vertices.push_back(w_.vertex(at(v[k], 0)));
      e.top_vertices.push_back(w_.vertex(at(v[k], s_.thickness)));
    }
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t next = (k + 1) % n;
      KOLVO_TRY(const Id bottom, write_edge(ring, k, 0, e.bottom_vertices[k], e.bottom_vertices[next]));
      e.bottom_edges.push_back(bottom);
      KOLVO_TRY(const Id top, write_edge(ring, k, s_.thickness, e.top_vertices[k], e.top_vertices[next]));
      e.top_edges.push_back(top);
      KOLVO_TRY(const Id vertical, w_.line(at(v[k], 0), s_.z_dir));
      e.vertical_edges.push_back(w_.edge_curve(e.bottom_vertices[k], e.top_vertices[k], vertical, true));
    }
    return {};
  }

  StepStatus write_side_faces(const geometry::Polygon& ring, const RingEntities& e, std::vector<Id>& faces) {
    const auto& v = ring.vertices();
    const std::size_t n = v.size();
    for (std::size_t k = 0; k < n; ++k) {
      const std::vector<Id> loop{
          w_.oriented_edge(e.bottom_edges[k], true),
          w_.oriented_edge(e.vertical_edges[(k + 1) % n], true),
          w_.oriented_edge(e.top_edges[k], false),
          w_.oriented_edge(e.vertical_edges[k], false),
      };
      const Id bound = w_.bound(loop, true);
      if (const geometry::EdgeSegment* arc = arc_of(ring, k)) {
        KOLVO_TRY(const Id frame, w_.placement(at(arc->centre, 0), s_.z_dir, s_.x_dir));
        const Id cylinder = w_.open();
        w_.text() += "CYLINDRICAL_SURFACE('',";
        w_.ref(frame);
        w_.text() += ',';
        w_.real(arc->radius);
        w_.text() += ')';
        w_.close();
        faces.push_back(w_.advanced_face({bound}, cylinder, arc->sweep > 0));
      } else {
        const Vec3 start = at(v[k], 0);
        const Vec3 along = at(v[(k + 1) % n], 0) - start;
        KOLVO_TRY(const Id frame, w_.placement(start, cross(along, s_.z_dir), s_.z_dir));
        faces.push_back(w_.advanced_face({bound}, w_.plane(frame), true));
      }
    }
    return {};
  }

  // The bottom face (normal -z, edges last to first, reversed) or the top face
  // (normal z, edges first to last): the outer ring's bound, then the holes'.
  StepResult<Id> write_cap(const std::vector<RingEntities>& entities, bool top) {
    const double h = top ? s_.thickness : 0.0;
    KOLVO_TRY(const Id frame, w_.placement(at(rings_[0]->vertices()[0], h), top ? s_.z_dir : -s_.z_dir, s_.x_dir));
    const Id surface = w_.plane(frame);
    std::vector<Id> bounds;
    for (std::size_t r = 0; r < entities.size(); ++r) {
      const std::vector<Id>& edges = top ? entities[r].top_edges : entities[r].bottom_edges;
      std::vector<Id> loop;
      loop.reserve(edges.size());
      if (top) {
        for (Id edge : edges) loop.push_back(w_.oriented_edge(edge, true));
      } else {
        for (auto it = edges.rbegin(); it != edges.rend(); ++it) loop.push_back(w_.oriented_edge(*it, false));
      }
      bounds.push_back(w_.bound(loop, r == 0));
    }
    return w_.advanced_face(bounds, surface, true);
  }

  EntityWriter& w_;
  const ExtrudedShape& s_;
  std::vector<const geometry::Polygon*> rings_;
};

// --- Product and presentation blocks.

void write_product(EntityWriter& w, std::string_view name, Id brep) {
  const Id context = w.open();
  w.text() += "PRODUCT_CONTEXT('',";
  w.ref(kApplicationContext);
  w.text() += ",'mechanical')";
  w.close();

  const Id product = w.open();
  w.text() += "PRODUCT('";
  w.string_body(name);
  w.text() += "','";
  w.string_body(name);
  w.text() += "','',(";
  w.ref(context);
  w.text() += "))";
  w.close();

  w.open();
  w.text() += "PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(";
  w.ref(product);
  w.text() += "))";
  w.close();

  const Id formation = w.open();
  w.text() += "PRODUCT_DEFINITION_FORMATION('','',";
  w.ref(product);
  w.text() += ')';
  w.close();

  const Id definition_context = w.open();
  w.text() += "PRODUCT_DEFINITION_CONTEXT('part definition',";
  w.ref(kApplicationContext);
  w.text() += ",'design')";
  w.close();

  const Id definition = w.open();
  w.text() += "PRODUCT_DEFINITION('design','',";
  w.ref(formation);
  w.text() += ',';
  w.ref(definition_context);
  w.text() += ')';
  w.close();

  const Id shape = w.open();
  w.text() += "PRODUCT_DEFINITION_SHAPE('','',";
  w.ref(definition);
  w.text() += ')';
  w.close();

  // The identity placement cannot fail: its directions are unit vectors.
  const Id frame = *w.placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  const Id representation = w.open();
  w.text() += "ADVANCED_BREP_SHAPE_REPRESENTATION('',(";
  w.ref(frame);
  w.text() += ',';
  w.ref(brep);
  w.text() += "),";
  w.ref(kGeometricContext);
  w.text() += ')';
  w.close();

  w.open();
  w.text() += "SHAPE_DEFINITION_REPRESENTATION(";
  w.ref(shape);
  w.text() += ',';
  w.ref(representation);
  w.text() += ')';
  w.close();
}

void write_colour(EntityWriter& w, const Rgb& colour, Id brep) {
  Id previous = w.open();
  w.text() += "COLOUR_RGB('',";
  w.real(colour.red);
  w.text() += ',';
  w.real(colour.green);
  w.text() += ',';
  w.real(colour.blue);
  w.text() += ')';
  w.close();
  // Each style entity wraps the one written just before it.
  const std::string_view wrappers[][2] = {
      {"FILL_AREA_STYLE_COLOUR('',", ")"}, {"FILL_AREA_STYLE('',(", "))"},
      {"SURFACE_STYLE_FILL_AREA(", ")"},   {"SURFACE_SIDE_STYLE('',(", "))"},
      {"SURFACE_STYLE_USAGE(.BOTH.,", ")"}, {"PRESENTATION_STYLE_ASSIGNMENT((", "))"},
  };
  for (const auto& [head, tail] : wrappers) {
    const Id id = w.open();
    w.text() += head;
    w.ref(previous);
    w.text() += tail;
    w.close();
    previous = id;
  }
  const Id styled = w.open();
  w.text() += "STYLED_ITEM('colour',(";
  w.ref(previous);
  w.text() += "),";
  w.ref(brep);
  w.text() += ')';
  w.close();

  w.open();
  w.text() += "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION('',(";
  w.ref(styled);
  w.text() += "),";
  w.ref(kGeometricContext);
  w.text() += ')';
  w.close();
}

}  // namespace

StepResult<std::string> StepModel::to_step() const {
  EntityWriter w;
  std::string& out = w.text();
  out += "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('";
  w.string_body(name_);
  out += kHeaderTail;
  for (std::string_view context : kContexts) w.fixed(context);

  for (std::size_t i = 0; i < solids_.size(); ++i) {
    const Solid& solid = solids_[i];
    StepResult<Id> brep = solid.faceted() ? write_faceted(w, *solid.faceted()) : Extrusion(w, *solid.extruded()).write();
    if (!brep) return fail(std::move(brep).error());
    write_product(w, solid.name ? std::string_view(*solid.name) : std::string_view(name_), *brep);
    if (solid.colour) write_colour(w, *solid.colour, *brep);
    // A NaN or infinite real makes the file unreadable: refuse the model
    // rather than hand back a broken file as a success.
    if (const auto bad = w.non_finite()) {
      return fail(StepError::invalid_argument("solid " + std::to_string(i + 1) +
                                              " has a non-finite number: " + format_debug(*bad)));
    }
  }
  out += "ENDSEC;\nEND-ISO-10303-21;\n";
  return std::move(out);
}

}  // namespace kolvo::formats
