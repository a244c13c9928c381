/*
 * Tries an item's decals and mounts one at a time on its built parts and reports how each fares.
 * The probe's assemble builds the parts once, and the later calls work on that set. A decal is
 * drawn on a throwaway copy, while a cut mount replaces the stored parts, so the order of mounts
 * matters and the order of decals does not.
 */
#include "job/item_parts_probe.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/assemble_job.h"
#include "mark/raster_art.h"
#include "product/decals_mounts.h"
#include "product/item_part_settings.h"

namespace kolvo::job {
namespace {

using design::repair::ItemParts;
using part::CutListEntry;

// Holds one item's parts with the mounts cut so far; cut_mount is the only method that changes
// them.
class TrialParts final : public ItemParts {
 public:
  explicit TrialParts(std::vector<CutListEntry> parts) : parts_(std::move(parts)) {}

  // Names come in part order, and a name that several parts share is repeated.
  std::vector<std::string> part_names() const override {
    std::vector<std::string> names;
    names.reserve(parts_.size());
    for (const CutListEntry& part : parts_) names.push_back(part.geometry.name);
    return names;
  }

  // Drawn onto a copy of the one part it names, as built: decals do not meet
  // one another, so what earlier decals drew is never copied again, and
  // checking n decals costs n drawings, not n times what is drawn so far.
  Status draw_decal(const document::Decal& decal, const product::Product& product,
                    const mark_base::Settings& settings) override {
    KOLVO_TRY(std::vector<document::Decal> filled, product::fill_decal_payloads({decal}, product, settings));
    std::vector<CutListEntry> canvas;
    // The first part of that name is used. If none matches, the canvas stays empty and
    // apply_decals decides the outcome.
    for (const CutListEntry& part : parts_) {
      if (part.geometry.name == decal.part) {
        canvas.push_back(part);
        break;
      }
    }
    // Only success or failure is kept; the drawn parts are dropped.
    KOLVO_TRY_STATUS(product::apply_decals(std::move(canvas), filled, product::curve_fit_settings(settings)));
    return ok();
  }

  Result<std::size_t> decal_segments(const document::Decal& decal, const product::Product& product,
                                     const mark_base::Settings& settings) const override {
    // A payload that does not fill is for the drawing to report, in its words.
    Result<std::vector<document::Decal>> filled = product::fill_decal_payloads({decal}, product, settings);
    if (!filled || filled->empty()) return std::size_t{0};
    // Uses the same curve fit as draw_decal, so the count is for the art as it would be drawn
    // there.
    return product::decal_art_segments(filled->front(), product::curve_fit_settings(settings));
  }

  // The hash is taken after filling, so decals whose templates fill to the same payload get equal
  // hashes. std::hash values may differ between runs of the program, so they are not for storing.
  DecalImage decal_image(const document::Decal& decal, const product::Product& product,
                         const mark_base::Settings& settings) const override {
    if (decal.kind != "raster") return {};
    Result<std::vector<document::Decal>> filled = product::fill_decal_payloads({decal}, product, settings);
    if (!filled || filled->empty()) return {};
    const std::string& payload = filled->front().payload;
    return {std::hash<std::string_view>{}(payload), mark::raster_image_pixels(payload)};
  }

  Status cut_mount(const document::Mount& mount, double thickness, double tool) override {
    // parts_ is passed without a move, so a refused mount leaves the earlier cuts in place for the
    // next trial.
    KOLVO_TRY(parts_, product::apply_mounts(parts_, {mount}, thickness, tool));
    return ok();
  }

 private:
  std::vector<CutListEntry> parts_;
};

class JobItemPartsProbe final : public design::repair::ItemPartsProbe {
 public:
  Result<std::unique_ptr<ItemParts>> assemble(const design::JobItem& item, const mark_base::Settings& stock) const override {
    if (!item.product) return fail("the item has no product");
    // These parts carry tab marks but none of the item's decals or mounts; the caller applies
    // those one by one.
    KOLVO_TRY(std::vector<CutListEntry> parts,
              item.product->cut_pieces_with_tab_marks(order_settings(stock, item.params, item.order)));
    return std::unique_ptr<ItemParts>(std::make_unique<TrialParts>(std::move(parts)));
  }
};

}  // namespace

std::shared_ptr<const design::repair::ItemPartsProbe> make_item_parts_probe() {
  return std::make_shared<const JobItemPartsProbe>();
}

void install_item_parts_probe() { design::repair::set_item_parts_probe(make_item_parts_probe()); }

}  // namespace kolvo::job
