// What the solids tests ask of a mesh: closed (every directed edge meets its
// reverse, compared bit for bit), its volume by the divergence theorem
// (positive when the fronts face out), and small piece builders.
#pragma once

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "assembly/solids/solid_faces.h"
#include "geometry/measures.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::assembly::testing {

template <class Triangle>
std::size_t open_edge_count(const std::vector<Triangle>& triangles) {
  std::unordered_map<formats::ExactEdge, int, formats::ExactPointHash> count;
  auto add = [&](const Point3& p, const Point3& q) { ++count[{formats::ExactPoint(p), formats::ExactPoint(q)}]; };
  for (const Triangle& t : triangles) add(t.a, t.b), add(t.b, t.c), add(t.c, t.a);
  std::size_t open = 0;
  for (const auto& [edge, n] : count) {
    auto reverse = count.find({edge.to, edge.from});
    if (reverse == count.end() || reverse->second != n) ++open;
  }
  return open;
}

template <class Triangle>
double mesh_volume(const std::vector<Triangle>& triangles) {
  double sum = 0;
  for (const Triangle& t : triangles) sum += formats::dot(t.a, formats::cross(t.b, t.c));
  return sum / 6.0;
}

inline Point3 normal_of(const Point3& a, const Point3& b, const Point3& c) {
  return formats::cross(b - a, c - a);
}

inline geometry::Polygon rect(double x, double y, double w, double h) {
  return geometry::Polygon::rect(x, y, w, h).value();
}

inline geometry::Polygon ring(std::vector<geometry::Point> points) {
  return geometry::Polygon::create(std::move(points)).value();
}

inline geometry::Polygon circle(double cx, double cy, double r) { return geometry::Polygon::circle(cx, cy, r).value(); }

inline part::PartGeometry board(std::string name, double w, double h, double t) {
  return part::PartGeometry(std::move(name), rect(0, 0, w, h), t);
}

}  // namespace kolvo::assembly::testing
