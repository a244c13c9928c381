// A shown canvas widget for the GL tests: each frame is drawn by the test's
// paint and read back from the widget's framebuffer, in physical pixels with
// row 0 at the top.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_widget_qt.h"

namespace kolvo::ui::canvas::test_harness {

inline constexpr ClearColor kSheetClear{253.0 / 255, 253.0 / 255, 253.0 / 255, 1};

struct Harness {
  std::function<void(Canvas&)> paint;
  std::vector<std::tuple<int, int, double>> resizes;
  std::vector<bool> exposes;
  std::unique_ptr<CanvasWidget> widget;

  Harness(int width, int height) {
    CanvasCallbacks callbacks;
    callbacks.on_paint = [this](Canvas& canvas) {
      if (paint) paint(canvas);
    };
    callbacks.on_resize = [this](int w, int h, double ratio) { resizes.emplace_back(w, h, ratio); };
    callbacks.on_expose = [this](bool exposed) { exposes.push_back(exposed); };
    widget = std::make_unique<CanvasWidget>(std::move(callbacks));
    widget->resize(width, height);
    widget->show();
    const bool ready = gui_test::wait_until([&] { return widget->canvas() != nullptr || !widget->failure().empty(); });
    EXPECT_TRUE(ready) << "the canvas widget made no context";
    EXPECT_EQ(widget->failure(), "");
  }

  // The frame that `draw` paints, as the widget's framebuffer holds it.
  QImage frame(std::function<void(Canvas&)> draw) {
    paint = std::move(draw);
    QImage image = widget->grabFramebuffer();
    paint = nullptr;
    return image;
  }

  Canvas& canvas() { return *widget->canvas(); }
};

// A list over the whole widget: world y up from its bottom edge, one world
// unit a pixel.
inline DrawList sheet_list(int width, int height) {
  DrawList list;
  list.width = width;
  list.height = height;
  list.surface_size = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  list.zoom = 1;
  list.pan_x = 0;
  list.pan_y = height;
  list.show_marked = true;
  return list;
}

inline bool near(QColor c, int r, int g, int b, int tolerance = 6) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}

// Pixels of `image` within `area` that are not the sheet's clear colour.
inline int inked(const QImage& image, QRect area = {}) {
  if (area.isNull()) area = image.rect();
  area = area.intersected(image.rect());
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!near(image.pixelColor(x, y), 253, 253, 253, 3)) ++n;
    }
  }
  return n;
}

inline std::array<std::uint8_t, 4> rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return {r, g, b, a};
}

inline DrawItem lines(Canvas& canvas, const std::vector<LinePiece>& pieces) { return canvas.upload_lines(pieces); }

// Stencil triangles as a fan of each ring from its first corner, and the cover
// quad over the rings' bounding box, as the sheet passes its areas.
struct Area {
  std::string key;
  std::vector<std::vector<std::pair<float, float>>> rings;
  std::array<std::uint8_t, 4> color;
};

inline DrawItem fills(Canvas& canvas, const std::vector<Area>& areas, std::set<std::string> hidden = {}) {
  std::vector<FillVertex> vertices;
  FillsItem item;
  for (const Area& area : areas) {
    FillRange range;
    range.key = area.key;
    range.stencil_start = static_cast<std::uint32_t>(vertices.size());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& ring : area.rings) {
      for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
        for (const auto& [x, y] : {ring[0], ring[i], ring[i + 1]}) vertices.push_back({x, y, area.color});
      }
      for (const auto& [x, y] : ring) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
    range.stencil_end = range.cover_start = static_cast<std::uint32_t>(vertices.size());
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}}) {
      vertices.push_back({x, y, area.color});
    }
    range.cover_end = static_cast<std::uint32_t>(vertices.size());
    item.batch.ranges.push_back(range);
  }
  item.batch.vertices = canvas.upload_vertices(fill_vertex_bytes(vertices), vertices.size());
  item.hidden = std::move(hidden);
  return item;
}

inline std::vector<std::pair<float, float>> square(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

}  // namespace kolvo::ui::canvas::test_harness
