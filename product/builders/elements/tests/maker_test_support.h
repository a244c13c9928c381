// Fixtures of the maker's-mark tests: settings from a list, the bounds of an
// art's groups, and reading an engraved QR code back with zxing-cpp from its
// filled module polygons.
#pragma once

#include <ZXing/ReadBarcode.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/path.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"

namespace kolvo::product::test {

inline mark_base::Settings settings_of(std::initializer_list<std::pair<std::string, mark_base::SettingValue>> entries) {
  mark_base::Settings settings;
  for (const auto& [key, value] : entries) settings.set(key, value);
  return settings;
}

inline void widen(std::optional<geometry::Rect>& box, const geometry::Rect& more) {
  if (!box) {
    box = more;
    return;
  }
  box->min_x = std::fmin(box->min_x, more.min_x);
  box->min_y = std::fmin(box->min_y, more.min_y);
  box->max_x = std::fmax(box->max_x, more.max_x);
  box->max_y = std::fmax(box->max_y, more.max_y);
}

inline void widen_path(std::optional<geometry::Rect>& box, const geometry::Path& path) {
  for (const geometry::Point& p : path.vertices) widen(box, geometry::Rect{p.x, p.y, p.x, p.y});
}

inline std::optional<geometry::Rect> polygons_bounds(const std::vector<geometry::Polygon>& polygons) {
  std::optional<geometry::Rect> box;
  for (const geometry::Polygon& p : polygons) widen(box, p.bounds());
  return box;
}

// The stroke paths' vertices only (the text), optionally of one token.
inline std::optional<geometry::Rect> strokes_bounds(const mark_base::ArtRecord& art, std::optional<std::int32_t> token = {}) {
  std::optional<geometry::Rect> box;
  for (std::size_t i = 0; i < art.paths.size(); ++i) {
    if (token && art.path_tokens[i] != *token) continue;
    for (const geometry::Point& p : art.paths[i].vertices) widen(box, geometry::Rect{p.x, p.y, p.x, p.y});
  }
  return box;
}

// Everything: strokes, plain polygons and areas.
inline std::optional<geometry::Rect> art_bounds(const mark_base::ArtRecord& art) {
  std::optional<geometry::Rect> box = strokes_bounds(art);
  if (auto plain = polygons_bounds(art.polygons)) widen(box, *plain);
  if (auto areas = polygons_bounds(art.areas)) widen(box, *areas);
  return box;
}

// Even-odd ray cast over the straight rings (module outlines have no arcs).
inline bool inside_any(const std::vector<geometry::Polygon>& polygons, geometry::Point p) {
  bool inside = false;
  for (const geometry::Polygon& polygon : polygons) {
    const auto& v = polygon.vertices();
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      if ((v[i].y > p.y) != (v[j].y > p.y) &&
          p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
        inside = !inside;
      }
    }
  }
  return inside;
}

// The bytes of the QR code drawn by the areas (modules `module` mm wide, the
// symbol's top-left corner at the areas' top-left), rasterised at 3 pixels per
// module with a 4-module quiet zone; none when zxing-cpp cannot read it.
inline std::optional<std::string> decode_qr_areas(const std::vector<geometry::Polygon>& areas, double module) {
  const auto box = polygons_bounds(areas);
  if (!box || !(module > 0)) return std::nullopt;
  const int size = static_cast<int>(std::lround((box->max_x - box->min_x) / module));
  const int quiet = 4;
  const int pixels = 3;
  const int side = (size + 2 * quiet) * pixels;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 255);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      const geometry::Point centre{box->min_x + (column + 0.5) * module, box->max_y - (row + 0.5) * module};
      if (!inside_any(areas, centre)) continue;
      for (int dy = 0; dy < pixels; ++dy) {
        for (int dx = 0; dx < pixels; ++dx) {
          image[static_cast<std::size_t>(((row + quiet) * pixels + dy) * side + (column + quiet) * pixels + dx)] = 0;
        }
      }
    }
  }
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setIsPure(true);
  const ZXing::Result result = ZXing::ReadBarcode({image.data(), side, side, ZXing::ImageFormat::Lum}, hints);
  if (!result.isValid()) return std::nullopt;
  std::string bytes;
  for (auto byte : result.bytes()) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

}  // namespace kolvo::product::test
