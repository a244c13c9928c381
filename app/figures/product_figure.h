// One product's catalogue figures for one set of overrides: a scratch design
// of one unit on the hosted server gives a flat SVG cropped to the parts and
// an assembled PNG, then is deleted. Only the server's API is used.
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

// No flat figure: the product does not build with these parameters, and
// `refusal` holds the server's sentence why.
struct FigureFiles {
  std::optional<std::string> flat;       // base + ".svg"
  std::optional<std::string> assembled;  // base + "-3d.png"
  std::string refusal;
  friend bool operator==(const FigureFiles&, const FigureFiles&) = default;
};

// Of every placement's four corners through its affine (non-numbers passed
// over); none when no corner is a number.
std::optional<FigureBox> placements_box(std::span<const client::PartPlacement> placements);

// A placement whose outline is drawn (path id "{name}.{index}-outline")
// spans that path, arc bulges included; any other its corners through its
// affine. The part's own box need not start at the origin (a mirrored side
// reaches into negative x), so corners alone can miss the part. None when
// nothing gives a number.
std::optional<FigureBox> sheet_parts_box(std::string_view sheet, std::span<const client::PartPlacement> placements);

// Writes base + ".svg" and base + "-3d.png" into `out`. A 400 refusal gives
// no figures; "no_assembled_view" no PNG; any other refusal, lost answer or
// unwritable file fails with its message. The scratch design is always
// deleted once made.
Result<FigureFiles> render_product_figure(const client::Client& client, const std::string& out,
                                          std::string_view product, const std::string& base,
                                          const nlohmann::ordered_json& overrides);

}  // namespace kolvo::app
