/*
 * Draws one product with one set of overrides in a scratch design on the server, and works out
 * which part of the sheet to show. The design is opened, filled, drawn and closed within one call;
 * early stops come back as a value so that closing happens on those paths too. A stop is either a
 * refusal by the product, returned as a success without a flat figure, or a failure, returned as
 * an error. The crop box comes from the outlines drawn on the sheet, with the corners of a part's
 * placement standing in where its outline cannot be read.
 */
#include "app/figures/product_figure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "client/calls_design.h"

namespace kolvo::app {

namespace {

constexpr std::uint16_t kBadRequest = 400;
constexpr std::string_view kNoAssembledView = "no_assembled_view";
constexpr const char* kNothingPlaced = "no part of it is placed on the stock board";

// Why a render stops early: the product does not build (400), or a failure.
struct Stop {
  bool does_not_build = false;
  std::string message;
};

Stop stop_for(const client::ClientError& error) {
  // Only status 400 counts as a refusal, which lets the catalogue go on; any other status ends it.
  if (error.status == kBadRequest) return Stop{true, error.message};
  return Stop{false, error.message};
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.ends_with('/')) return folder + name;
  return folder + "/" + name;
}

// Steps after the scratch design exists; `files` keeps what was written.
std::optional<Stop> render_into(const client::Client& client, const std::string& out, const std::string& design,
                                std::string_view product, const std::string& base,
                                const nlohmann::ordered_json& overrides, FigureFiles& files) {
  // The sheet then shows the unit's own contours only.
  if (auto set = client::set_stock(client, design, nlohmann::ordered_json{{"SHEET_FURNITURE", "no"}}); !set) {
    return stop_for(set.error());
  }
  client::ClientResult<client::DesignView> added = client::add_item(client, design, product);
  if (!added) return stop_for(added.error());
  const std::string item = added->items.empty() ? std::string() : added->items.front().id.text();
  if (overrides.is_object() && !overrides.empty()) {
    client::ItemChange change;
    change.params = overrides;
    if (auto patched = client::patch_item(client, design, client::ItemId(item), change); !patched) return stop_for(patched.error());
  }
  client::ClientResult<std::vector<client::PartPlacement>> placed = client::placements(client, design);
  if (!placed) return stop_for(placed.error());
  // Not a stop: the assembled view is still tried, and the missing flat figure tells the caller.
  if (placed->empty()) files.refusal = kNothingPlaced;
  if (!placed->empty()) {
    client::ClientResult<std::string> sheet = client::sheet_svg(client, design);
    if (!sheet) return stop_for(sheet.error());
    // The sheet is widened first; once cropped, its view box no longer gives the sheet's width.
    std::string figure = scale_hairlines(*sheet);
    if (std::optional<FigureBox> box = sheet_parts_box(*sheet, *placed)) figure = crop_to_box(figure, *box);
    const std::string name = base + ".svg";
    if (Status written = write_figure_file(join(out, name), figure); !written) {
      return Stop{false, written.error().message};
    }
    files.flat = name;
  }
  client::ClientResult<client::Answer> render = client::render_item(client, design, client::ItemId(item));
  if (!render) {
    // A product without an assembled view is a normal result: the flat figure stands alone.
    if (render.error().code == kNoAssembledView) return std::nullopt;
    return stop_for(render.error());
  }
  const std::string name = base + "-3d.png";
  if (Status written = write_figure_file(join(out, name), render->body); !written) {
    return Stop{false, written.error().message};
  }
  files.assembled = name;
  return std::nullopt;
}

// A running extent; NaN coordinates are passed over.
struct Extent {
  // The extent starts inside out, so the first point sets both ends of an axis and an axis without
  // points fails finite().
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  void add(double x, double y) {
    if (!std::isnan(x)) {
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
    }
    if (!std::isnan(y)) {
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  void add(const Extent& other) {
    if (other.min_x <= other.max_x) {
      min_x = std::min(min_x, other.min_x);
      max_x = std::max(max_x, other.max_x);
    }
    if (other.min_y <= other.max_y) {
      min_y = std::min(min_y, other.min_y);
      max_y = std::max(max_y, other.max_y);
    }
  }
  bool finite() const {
    return std::isfinite(min_x) && std::isfinite(max_x) && std::isfinite(min_y) && std::isfinite(max_y);
  }
};

// Adds the circular arc from (x0, y0) to (x1, y1) of radius r with the SVG
// flags: its end and every axis point its sweep passes (the centre by the
// endpoint-to-centre conversion of SVG arcs, without rotation).
void add_arc(Extent& extent, double x0, double y0, double r, bool large, bool sweep, double x1, double y1) {
  extent.add(x1, y1);
  const double hx = (x0 - x1) / 2, hy = (y0 - y1) / 2;
  const double half = hx * hx + hy * hy;
  // Coincident ends draw nothing and a zero radius is a straight line, so the ends are enough. The
  // negated tests also catch NaN.
  if (!(half > 0.0) || !(r > 0.0)) return;
  r = std::max(r, std::sqrt(half));  // a radius too small grows to reach, as SVG does
  // Two circles can pass through both ends; the flags pick one through the sign of k. From (10, 0)
  // to (-10, 0) with radius 10, k is 0 and the centre is (0, 0).
  const double k = (large != sweep ? 1.0 : -1.0) * std::sqrt(std::max(0.0, (r * r - half) / half));
  const double cx = k * hy + (x0 + x1) / 2, cy = -k * hx + (y0 + y1) / 2;
  const double start = std::atan2(y0 - cy, x0 - cx);
  double span = std::atan2(y1 - cy, x1 - cx) - start;
  constexpr double kTurn = 2 * 3.14159265358979323846;
  // The angle difference may run the wrong way round; a full turn gives it the sign of the sweep.
  if (sweep && span < 0) span += kTurn;
  if (!sweep && span > 0) span -= kTurn;
  // The start lies within half a turn of 0 and the span within one turn, so quarters from -8 to 8
  // cover every case. In the half circle above with the sweep flag set, the span is pi and the
  // quarter at pi/2 adds (0, 10), which neither end shows.
  for (int quarter = -8; quarter <= 8; ++quarter) {
    const double angle = quarter * kTurn / 4;
    const double along = sweep ? angle - start : start - angle;
    if (along > 0 && along < std::abs(span)) extent.add(cx + r * std::cos(angle), cy + r * std::sin(angle));
  }
}

// The extent of path data as the sheet writes it: M, L and A commands with
// their numbers, Z; nothing when the data holds another command.
std::optional<Extent> path_extent(std::string_view data) {
  // Words are split at blanks, so "M 1 2" is read while "M1 2" is an unknown command and gives no
  // extent.
  std::istringstream in{std::string(data)};
  in.imbue(std::locale::classic());  // the sheet's numbers have a decimal point whatever the user's locale
  Extent extent;
  double x = 0, y = 0;
  std::string command;
  while (in >> command) {
    if (command == "M" || command == "L") {
      if (!(in >> x >> y)) return std::nullopt;
      extent.add(x, y);
    } else if (command == "A") {
      double rx = 0, ry = 0, turn = 0, x1 = 0, y1 = 0;
      int large = 0, sweep = 0;
      if (!(in >> rx >> ry >> turn >> large >> sweep >> x1 >> y1)) return std::nullopt;
      // Unequal radii are taken as a circle of the larger, which makes the turn irrelevant.
      add_arc(extent, x, y, std::max(rx, ry), large != 0, sweep != 0, x1, y1);
      x = x1;
      y = y1;
    } else if (command != "Z") {
      return std::nullopt;
    }
  }
  return extent;
}

// The path data of the element with this id, when the sheet has one.
std::optional<std::string_view> path_data_of(std::string_view sheet, const std::string& id) {
  const std::string key = "id=\"" + id + "\"";
  const std::size_t at = sheet.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  // The id sits somewhere inside the tag, so the tag's start is looked for backwards.
  const std::size_t open = sheet.rfind('<', at);
  const std::size_t close = sheet.find('>', at);
  if (open == std::string_view::npos || close == std::string_view::npos) return std::nullopt;
  const std::string_view element = sheet.substr(open, close - open);
  // The leading blank keeps this from matching the tail of the id attribute's own name.
  const std::size_t d = element.find(" d=\"");
  if (d == std::string_view::npos) return std::nullopt;
  const std::size_t start = d + 4;
  const std::size_t end = element.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return element.substr(start, end - start);
}

Extent corner_extent(const client::PartPlacement& placement) {
  const SvgMatrix& m = placement.affine;
  const double w = placement.local_width;
  const double h = placement.local_height;
  Extent extent;
  // Any corner can be the outermost once the part is turned. A 20 by 10 part with a = 0, b = 1, c
  // = -1, d = 0, e = 50, f = 0 spans x 40 to 50 and y 0 to 20.
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{w, 0.0}, std::pair{0.0, h}, std::pair{w, h}}) {
    extent.add(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
  }
  return extent;
}

std::optional<FigureBox> box_of(const Extent& extent) {
  if (!extent.finite()) return std::nullopt;
  return FigureBox{extent.min_x, extent.min_y, extent.max_x - extent.min_x, extent.max_y - extent.min_y};
}

}  // namespace

std::optional<FigureBox> sheet_parts_box(std::string_view sheet, std::span<const client::PartPlacement> placements) {
  Extent all;
  for (const client::PartPlacement& placement : placements) {
    const std::optional<std::string_view> data =
        path_data_of(sheet, placement.name + "." + std::to_string(placement.index) + "-outline");
    const std::optional<Extent> drawn = data ? path_extent(*data) : std::nullopt;
    // Decided part by part: one unreadable outline falls back to its corners without affecting the
    // others.
    all.add(drawn && drawn->finite() ? *drawn : corner_extent(placement));
  }
  return box_of(all);
}

std::optional<FigureBox> placements_box(std::span<const client::PartPlacement> placements) {
  Extent all;
  for (const client::PartPlacement& placement : placements) all.add(corner_extent(placement));
  // No placements leave the extent inside out, so there is no box.
  return box_of(all);
}

Result<FigureFiles> render_product_figure(const client::Client& client, const std::string& out,
                                          std::string_view product, const std::string& base,
                                          const nlohmann::ordered_json& overrides) {
  client::ClientResult<client::DesignView> scratch = client::new_design(client);
  if (!scratch) return fail(scratch.error().message);
  FigureFiles files;
  const std::optional<Stop> stopped = render_into(client, out, scratch->id, product, base, overrides, files);
  // The scratch design is this figure's own, edited and never saved.
  (void)client::close_design(client, scratch->id, client::UnsavedChanges::Discarded);
  if (!stopped) return files;
  if (stopped->does_not_build) {
    // A fresh value, so the caller sees no figure names, only the reason.
    FigureFiles none;
    none.refusal = stopped->message;
    return none;
  }
  return fail(stopped->message);
}

}  // namespace kolvo::app
