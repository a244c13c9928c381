#include "app/figures/product_figure.h"

#include <cmath>
#include <limits>

#include "client/calls_design.h"

namespace kolvo::app {

namespace {

constexpr std::uint16_t kBadRequest = 400;
constexpr std::string_view kNoAssembledView = "no_assembled_view";

// Why a render stops early: the product does not build (400), or a failure.
struct Stop {
  bool does_not_build = false;
  std::string message;
};

Stop stop_for(const client::ClientError& error) {
  if (error.status == kBadRequest) return Stop{true, {}};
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
  const std::string item = added->items.empty() ? std::string() : added->items.front().id;
  if (overrides.is_object() && !overrides.empty()) {
    client::ItemChange change;
    change.params = overrides;
    if (auto patched = client::patch_item(client, design, item, change); !patched) return stop_for(patched.error());
  }
  client::ClientResult<std::vector<client::PartPlacement>> placed = client::placements(client, design);
  if (!placed) return stop_for(placed.error());
  if (!placed->empty()) {
    client::ClientResult<std::string> sheet = client::sheet_svg(client, design);
    if (!sheet) return stop_for(sheet.error());
    std::string figure = scale_hairlines(*sheet);
    if (std::optional<FigureBox> box = placements_box(*placed)) figure = crop_to_box(figure, *box);
    const std::string name = base + ".svg";
    if (Status written = write_figure_file(join(out, name), figure); !written) {
      return Stop{false, written.error().message};
    }
    files.flat = name;
  }
  client::ClientResult<client::Answer> render = client::render_item(client, design, item);
  if (!render) {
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

}  // namespace

std::optional<FigureBox> placements_box(std::span<const client::PartPlacement> placements) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double min_x = kInf, min_y = kInf, max_x = -kInf, max_y = -kInf;
  for (const client::PartPlacement& placement : placements) {
    const client::Affine& m = placement.affine;
    const double w = placement.local_width;
    const double h = placement.local_height;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{w, 0.0}, std::pair{0.0, h}, std::pair{w, h}}) {
      const double mapped_x = m.a * x + m.c * y + m.e;
      const double mapped_y = m.b * x + m.d * y + m.f;
      if (!std::isnan(mapped_x)) {
        min_x = std::min(min_x, mapped_x);
        max_x = std::max(max_x, mapped_x);
      }
      if (!std::isnan(mapped_y)) {
        min_y = std::min(min_y, mapped_y);
        max_y = std::max(max_y, mapped_y);
      }
    }
  }
  if (!std::isfinite(min_x) || !std::isfinite(max_x) || !std::isfinite(min_y) || !std::isfinite(max_y)) {
    return std::nullopt;
  }
  return FigureBox{min_x, min_y, max_x - min_x, max_y - min_y};
}

Result<FigureFiles> render_product_figure(const client::Client& client, const std::string& out,
                                          std::string_view product, const std::string& base,
                                          const nlohmann::ordered_json& overrides) {
  client::ClientResult<client::DesignView> scratch = client::new_design(client);
  if (!scratch) return fail(scratch.error().message);
  FigureFiles files;
  const std::optional<Stop> stopped = render_into(client, out, scratch->id, product, base, overrides, files);
  (void)client::close_design(client, scratch->id);
  if (!stopped) return files;
  if (stopped->does_not_build) return FigureFiles{};
  return fail(stopped->message);
}

}  // namespace kolvo::app
