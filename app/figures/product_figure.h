// One product's catalogue figures with one set of parameter overrides: a
// scratch design holding one unit is built on the hosted server, its nested
// sheet is written as a flat SVG cropped to the parts, its assembled render
// as a PNG, and the scratch design is deleted again. Only the server's API
// is used, through the typed client.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/figures/figure_slug.h"
#include "app/figures/figure_svg.h"
#include "base/result.h"
#include "client/calls_sheet.h"
#include "client/client.h"

namespace kolvo::app {

// What was written. No flat figure: the product does not build with these
// parameters, and `refusal` holds the server's sentence saying why.
struct FigureFiles {
  std::optional<std::string> flat;       // base + ".svg"
  std::optional<std::string> assembled;  // base + "-3d.png"
  std::string refusal;
  friend bool operator==(const FigureFiles&, const FigureFiles&) = default;
};

// The smallest box holding every placement's four corners mapped through its
// affine (coordinates that are not numbers passed over); none when no corner
// is a number.
std::optional<FigureBox> placements_box(std::span<const client::PartPlacement> placements);

// The box of the placements as the sheet draws them: a placement whose
// outline the sheet draws (the path with id "{name}.{index}-outline") spans
// that path, its arcs' bulges included; any other spans its four corners
// mapped through its affine. The affine maps the part's own coordinates,
// whose box need not start at the origin (a side drawn mirrored reaches into
// negative x), so the corners alone can miss the part. None when nothing
// gives a number.
std::optional<FigureBox> sheet_parts_box(std::string_view sheet, std::span<const client::PartPlacement> placements);

// Writes base + ".svg" and base + "-3d.png" into `out`. A request refused
// with status 400 gives FigureFiles without figures; a product without an
// assembled view ("no_assembled_view") gives no PNG. Every other refusal,
// a lost answer or a file that cannot be written fails with its message.
// The scratch design is deleted whenever it was made.
Result<FigureFiles> render_product_figure(const client::Client& client, const std::string& out,
                                          std::string_view product, const std::string& base,
                                          const nlohmann::ordered_json& overrides);

}  // namespace kolvo::app
