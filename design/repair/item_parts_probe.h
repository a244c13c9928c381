// What the item check needs of the job pipeline, which sits above this layer:
// the parts of a one-item job, a decal drawn onto them and a mount cut into
// them. The job layer registers its probe at start-up; until one is
// registered, assembling fails as not installed and the item's decals and mounts
// pass unchecked, as they do whenever the item's parts cannot be assembled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "mark_base/settings.h"
#include "product/product.h"

namespace kolvo::design::repair {

// The built parts of one item, owned by the check for the item's trial.
class ItemParts {
 public:
  virtual ~ItemParts() = default;
  // The names of the built parts.
  virtual std::vector<std::string> part_names() const = 0;
  // Renders the decal's art with the item's settings and engraves it onto the
  // parts with their curve fit; the reason it cannot, as a failure.
  virtual Status draw_decal(const document::Decal& decal, const product::Product& product, const mark_base::Settings& settings) = 0;
  // The edges of the decal's art before it is fitted, for the open's budget;
  // the reason the art cannot be rendered, as a failure (so that a refused
  // artwork is read once, not again to be drawn).
  virtual Result<std::size_t> decal_segments(const document::Decal& /*decal*/, const product::Product& /*product*/,
                                             const mark_base::Settings& /*settings*/) const {
    return std::size_t{0};
  }
  // The raster image the decal decodes, read from its header only: which
  // image it is (the same bytes, the same number) and its pixels; 0 pixels
  // for a decal that decodes none, or whose image the drawing will refuse.
  struct DecalImage {
    std::uint64_t image = 0;
    std::uint64_t pixels = 0;
  };
  virtual DecalImage decal_image(const document::Decal& /*decal*/, const product::Product& /*product*/,
                                 const mark_base::Settings& /*settings*/) const {
    return {};
  }
  // Whether the mount's hole can be cut where it sits on the board of that
  // thickness with that tool (millimetres); the reason it cannot, as a failure.
  virtual Status cut_mount(const document::Mount& mount, double thickness, double tool) = 0;
};

class ItemPartsProbe {
 public:
  virtual ~ItemPartsProbe() = default;
  // The parts of a job of this one item on the job stock, or why not.
  virtual Result<std::unique_ptr<ItemParts>> assemble(const JobItem& item, const mark_base::Settings& stock) const = 0;
};

// Installs the job layer's probe (at start-up, before any open); null removes it.
void set_item_parts_probe(std::shared_ptr<const ItemPartsProbe> probe);
// Whether a probe is installed (the program's start-up check).
bool item_parts_probe_installed();

// The parts of the one-item job through the installed probe: "internal error:
// the assembly of an item's parts for its decal and mount checks is not
// installed" (code not_built) without one; what a throwing probe said, as a failure.
Result<std::unique_ptr<ItemParts>> assemble_item_parts(const JobItem& item, const mark_base::Settings& stock);

}  // namespace kolvo::design::repair
