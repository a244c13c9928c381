// Product-layer operations the marks call upward (the outline language, for
// instance), installed once at start-up; until then a call fails as not built
// rather than with a made-up shape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "mark/art_fit.h"
#include "mark_base/settings.h"
#include "definition/toml_value.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

struct MarkServices {
  // A closed outline from a part definition's outline description (rectangle,
  // rounded, arrow, mirror, start, path steps), evaluated in the scope.
  std::function<Result<geometry::Polygon>(definition::EvalScope& scope, const definition::TomlValue& outline)>
      outline_from_steps;

  // The maker's art chosen by the settings; null when there is none to show.
  using ArtFromSettings = std::function<Result<std::shared_ptr<const Art>>(const mark_base::Settings& settings)>;
  ArtFromSettings maker_logo_art;
  ArtFromSettings maker_lettermark_art;
  ArtFromSettings maker_mark_art;

  // The maker's mark's order-number and serial-number lines (none, one or both).
  std::function<Result<std::vector<std::string>>(const mark_base::Settings& settings)> order_serial_lines;

  // The tiling named `pattern` (its code as designs store it) engraved into
  // the region with cells of `cell_size` mm, in the look 0 outline, 1 filled,
  // 2 inverted.
  std::function<Result<part::PartGeometry>(part::PartGeometry part, const geometry::PolygonSet& region,
                                              std::string_view pattern, double cell_size, std::uint8_t look)>
      apply_patterns;
};

// Replaces the installed services. Call at start-up, before marks are built on
// other threads; calls already running keep the set they started with.
void install_mark_services(MarkServices services);

// An empty set until something is installed.
std::shared_ptr<const MarkServices> mark_services();

// "internal error: the outline language is not installed" (code not_built)
// while nothing is installed; the others below fail likewise.
Result<geometry::Polygon> outline_from_steps(definition::EvalScope& scope, const definition::TomlValue& outline);

Result<std::shared_ptr<const Art>> maker_logo_art(const mark_base::Settings& settings);
Result<std::shared_ptr<const Art>> maker_lettermark_art(const mark_base::Settings& settings);
Result<std::shared_ptr<const Art>> maker_mark_art(const mark_base::Settings& settings);
Result<std::vector<std::string>> order_serial_lines(const mark_base::Settings& settings);
Result<part::PartGeometry> apply_patterns(part::PartGeometry part, const geometry::PolygonSet& region,
                                             std::string_view pattern, double cell_size, std::uint8_t look);

}  // namespace kolvo::mark
