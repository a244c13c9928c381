#include "ui/canvas/fill_triangles.h"

#include <GL/glu.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>

namespace kolvo::ui::canvas {

namespace {

using Corner = std::array<GLdouble, 3>;

// What the tessellator's callbacks build up. With an edge-flag callback set
// the tessellator hands over separate triangles only; fans and strips are
// still taken apart here should a build of it send them.
struct Tessellation {
  std::vector<std::array<float, 2>> triangles;
  std::deque<Corner> made;  // corners where edges cross, alive until the end
  GLenum mode = GL_TRIANGLES;
  std::vector<std::array<float, 2>> run;  // the corners of the current primitive
  bool failed = false;
};

void GLAPIENTRY on_begin(GLenum mode, void* data) {
  auto& t = *static_cast<Tessellation*>(data);
  t.mode = mode;
  t.run.clear();
}

void GLAPIENTRY on_vertex(void* vertex, void* data) {
  auto& t = *static_cast<Tessellation*>(data);
  const auto* corner = static_cast<const GLdouble*>(vertex);
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (!(std::abs(corner[0]) <= kLargest && std::abs(corner[1]) <= kLargest)) {
    t.failed = true;  // no float holds it
    return;
  }
  const std::array<float, 2> p{static_cast<float>(corner[0]), static_cast<float>(corner[1])};
  t.run.push_back(p);
  const std::size_t n = t.run.size();
  switch (t.mode) {
    case GL_TRIANGLES:
      if (n == 3) {
        t.triangles.insert(t.triangles.end(), t.run.begin(), t.run.end());
        t.run.clear();
      }
      break;
    case GL_TRIANGLE_FAN:
      if (n >= 3) t.triangles.insert(t.triangles.end(), {t.run[0], t.run[n - 2], t.run[n - 1]});
      break;
    case GL_TRIANGLE_STRIP:
      if (n >= 3) {
        // Every other triangle of a strip turns the other way; kept in the
        // strip's own winding.
        if (n % 2 == 1) {
          t.triangles.insert(t.triangles.end(), {t.run[n - 3], t.run[n - 2], t.run[n - 1]});
        } else {
          t.triangles.insert(t.triangles.end(), {t.run[n - 2], t.run[n - 3], t.run[n - 1]});
        }
      }
      break;
    default:
      t.failed = true;
      break;
  }
}

void GLAPIENTRY on_edge_flag(GLboolean /*boundary*/, void* /*data*/) {}

void GLAPIENTRY on_combine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4], void** out,
                           void* data) {
  auto& t = *static_cast<Tessellation*>(data);
  t.made.push_back({coords[0], coords[1], coords[2]});
  *out = t.made.back().data();
}

void GLAPIENTRY on_error(GLenum /*error*/, void* data) { static_cast<Tessellation*>(data)->failed = true; }

struct TessDeleter {
  void operator()(GLUtesselator* tess) const { gluDeleteTess(tess); }
};

}  // namespace

std::optional<std::vector<std::array<float, 2>>> odd_fill_triangles(std::span<const std::vector<double>> paths) {
  // Every path's distinct finite corners, closing repeats dropped; the
  // tessellator keeps pointers to them until the polygon ends.
  std::vector<Corner> corners;
  std::vector<std::pair<std::size_t, std::size_t>> contours;  // [start, end) in corners
  std::size_t total = 0;
  for (const std::vector<double>& path : paths) total += path.size() / 2;
  corners.reserve(total);
  for (const std::vector<double>& path : paths) {
    const std::size_t start = corners.size();
    for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
      const double x = path[i], y = path[i + 1];
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      if (corners.size() > start && corners.back()[0] == x && corners.back()[1] == y) continue;
      corners.push_back({x, y, 0});
    }
    while (corners.size() > start + 1 && corners.back()[0] == corners[start][0] &&
           corners.back()[1] == corners[start][1]) {
      corners.pop_back();
    }
    if (corners.size() - start < 3) {
      corners.resize(start);
      continue;
    }
    contours.emplace_back(start, corners.size());
  }

  Tessellation t;
  if (contours.empty()) return std::move(t.triangles);
  const std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
  if (!tess) return std::nullopt;
  // The one cast a C callback table needs; each function has the signature
  // its slot calls it with.
  const auto callback = [&](GLenum which, auto* function) {
    gluTessCallback(tess.get(), which, reinterpret_cast<_GLUfuncptr>(function));
  };
  callback(GLU_TESS_BEGIN_DATA, &on_begin);
  callback(GLU_TESS_VERTEX_DATA, &on_vertex);
  callback(GLU_TESS_EDGE_FLAG_DATA, &on_edge_flag);
  callback(GLU_TESS_COMBINE_DATA, &on_combine);
  callback(GLU_TESS_ERROR_DATA, &on_error);
  gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  // The plane is given, so no normal is guessed from (possibly degenerate)
  // corners, and every triangle comes out turning the same way.
  gluTessNormal(tess.get(), 0, 0, 1);
  t.triangles.reserve(3 * (total + 2 * contours.size()));
  gluTessBeginPolygon(tess.get(), &t);
  for (const auto& [start, end] : contours) {
    gluTessBeginContour(tess.get());
    for (std::size_t i = start; i < end; ++i) gluTessVertex(tess.get(), corners[i].data(), corners[i].data());
    gluTessEndContour(tess.get());
  }
  gluTessEndPolygon(tess.get());
  if (t.failed) return std::nullopt;
  return std::move(t.triangles);
}

}  // namespace kolvo::ui::canvas
