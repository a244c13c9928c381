// What the item check needs of the job pipeline above it: a one-item job's
// parts, a decal drawn and a mount cut into them. The job layer registers the
// probe at start-up; until then, and whenever parts cannot be assembled,
// decals and mounts pass unchecked.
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

// Owned by the check for the item's trial.
class ItemParts {
 public:
  virtual ~ItemParts() = default;
  virtual std::vector<std::string> part_names() const = 0;
  // Engraves the decal's art onto the parts with their curve fit.
  virtual Status draw_decal(const document::Decal& decal, const product::Product& product, const mark_base::Settings& settings) = 0;
  // Edges before fitting, for the open's budget; fails when the art cannot be
  // rendered (so refused art is read once, not again to be drawn).
  virtual Result<std::size_t> decal_segments(const document::Decal& /*decal*/, const product::Product& /*product*/,
                                             const mark_base::Settings& /*settings*/) const {
    return std::size_t{0};
  }
  // From the image header only: same bytes, same number; 0 pixels when the
  // decal decodes none or the drawing will refuse it.
  struct DecalImage {
    std::uint64_t image = 0;
    std::uint64_t pixels = 0;
  };
  virtual DecalImage decal_image(const document::Decal& /*decal*/, const product::Product& /*product*/,
                                 const mark_base::Settings& /*settings*/) const {
    return {};
  }
  // Thickness and tool in millimetres.
  virtual Status cut_mount(const document::Mount& mount, double thickness, double tool) = 0;
};

class ItemPartsProbe {
 public:
  virtual ~ItemPartsProbe() = default;
  virtual Result<std::unique_ptr<ItemParts>> assemble(const JobItem& item, const mark_base::Settings& stock) const = 0;
};

// At start-up, before any open; null removes it.
void set_item_parts_probe(std::shared_ptr<const ItemPartsProbe> probe);
bool item_parts_probe_installed();

// Without a probe: "internal error:
// the assembly of an item's parts for its decal and mount checks is not
// installed" (code not_built) without one; what a throwing probe said, as a failure.
Result<std::unique_ptr<ItemParts>> assemble_item_parts(const JobItem& item, const mark_base::Settings& stock);

}  // namespace kolvo::design::repair
