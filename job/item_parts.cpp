/*
 * Turns one cut-list item into pieces appended to the job and into part lists that share their
 * geometries with those pieces. build_item_parts picks the route: a run of serials builds the item
 * anew for each copy, while any other item is built once by build_parts and its quantities are
 * multiplied. Finishing goes in the order decals, mounts, sheet sides, and build_parts skips it
 * when the kept build can be used as it stands. Both routes check the job's piece total before
 * expanding a build into pieces.
 */
#include "job/item_parts.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/unicode.h"
#include "job/fill_styles.h"
#include "job/piece_cache.h"
#include "job/serial_numbers.h"
#include "product/builders/elements/maker_layout.h"
#include "product/decals_mounts.h"
#include "product/item_part_settings.h"

namespace kolvo::job {
namespace {

using nest::NestError;
using part::CutListEntry;

// Input or message failure, as item_part_geometries says.
NestError job_failure(Error error) {
  // Only this one code marks a fault of the item itself; any other code becomes a message failure
  // with its text unchanged.
  if (error.code == product::kItemInputCode) return NestError::input(std::move(error.message));
  return NestError::from_message(std::move(error.message));
}

// Carries a product result over to NestError, so that KOLVO_TRY can return its failure from the
// functions here.
template <class T>
Result<T, NestError> job_result(Result<T> result) {
  if (!result) return nest::fail(job_failure(std::move(result).error()));
  return std::move(result).value();
}

// The first decal with a finish of its own decides for its block: try_emplace leaves an existing
// entry alone, so a second decal on the same block changes nothing. A block whose decals all
// inherit gets no entry, which leaves the item's finish in default_style.
std::shared_ptr<const JobItemRecord> item_context(const design::JobItem& item) {
  auto styles = std::make_shared<FillStyles>();
  styles->default_style = item.fill_finish;
  for (const document::Decal& decal : item.decals) {
    if (decal.fill_finish != FillStyle::Inherit) styles->blocks.try_emplace(decal.block, decal.fill_finish);
  }
  return styles;
}

// Summed in 64 bits, because two 32-bit quantities can already pass the 32-bit range.
std::uint64_t piece_count(const std::vector<CutListEntry>& parts) {
  std::uint64_t count = 0;
  for (const CutListEntry& part : parts) count += part.quantity;
  return count;
}

// The parts with their geometries moved into shared records, not copied.
std::vector<part::SharedCutListEntry> shared_entries(std::vector<CutListEntry> parts) {
  std::vector<part::SharedCutListEntry> shared;
  shared.reserve(parts.size());
  for (CutListEntry& part : parts)
    shared.push_back({std::make_shared<const part::PartGeometry>(std::move(part.geometry)), part.quantity});
  return shared;
}

}  // namespace

nest::NestError too_many_pieces(std::uint64_t count, bool at_least) {
  return NestError::input("the job would cut " + std::string(at_least ? "at least " : "") + std::to_string(count) +
                          " pieces, more than the " + std::to_string(MAX_JOB_PIECES) +
                          " one job can cut; lower the item quantities");
}

namespace {

// The product's pieces as the item puts them in a job: its decals drawn, its
// mounts cut and the back faces taken off a one-sided sheet.
Result<std::vector<CutListEntry>, NestError> finished_parts(const design::JobItem& item,
                                                            const mark_base::Settings& settings,
                                                            std::vector<CutListEntry> parts) {
  const product::Product& product = *item.product;
  // The filled decals are a separate list, so the item keeps its template text and can be filled
  // again with another copy's serial.
  KOLVO_TRY(std::vector<document::Decal> decals,
            job_result(product::fill_decal_payloads(item.decals, product, settings)));
  KOLVO_TRY(parts, job_result(product::apply_decals(std::move(parts), decals, product::curve_fit_settings(settings))));
  const double thickness = settings.number("T", 5.0);
  const double tool = settings.number("TOOL", 3.175);
  KOLVO_TRY(parts, job_result(product::apply_mounts(std::move(parts), item.mounts, thickness, tool)));
  // Sheet sides come last, so they act on the parts as the decals and mounts have left them.
  return product::apply_sheet_sides(std::move(parts), settings);
}

// The item's parts, each of quantity `copies` times its build's, and its
// pieces pointing at them. An item without decals or mounts whose sheet keeps
// its back faces (or whose pieces have none) is its kept build as it stands:
// its parts and pieces share the build's geometries. Any other is finished
// from a copy of the build as item_part_geometries does, and its pieces share
// the finished geometries.
Result<std::vector<part::SharedCutListEntry>, NestError> build_parts(std::vector<part::JobPart>& pieces,
                                                                       const design::JobItem& item,
                                                                       const mark_base::Settings& settings,
                                                                       std::uint32_t copies,
                                                                       const part::JobItemContext& context,
                                                                       part::CopyCounters& counters) {
  std::vector<part::SharedCutListEntry> shared;
  // Settings whose read_keys() is set take the full build below even when the item has no decals
  // or mounts.
  if (item.decals.empty() && item.mounts.empty() && settings.read_keys() == nullptr) {
    KOLVO_TRY(shared, job_result(shared_product_pieces(item.product, settings)));
    const bool backs_kept = settings.text_or_number("SHEET_SIDES", "one") == "two";
    // Tests whether finishing can be skipped. A part of quantity 0 rules that out, as does a back
    // face on a sheet that is not "two"-sided; a missing SHEET_SIDES reads as "one".
    const bool as_built = std::all_of(shared.begin(), shared.end(), [&](const part::SharedCutListEntry& part) {
      return part.quantity >= 1 && (backs_kept || part.geometry->back == nullptr);
    });
    if (!as_built) {
      std::vector<CutListEntry> parts;
      parts.reserve(shared.size());
      // Cloned because these geometries belong to the kept build too, and finishing must not
      // change them there.
      for (const part::SharedCutListEntry& part : shared) parts.push_back({part.geometry->clone(), part.quantity});
      KOLVO_TRY(parts, finished_parts(item, settings, std::move(parts)));
      shared = shared_entries(std::move(parts));
    }
  } else {
    KOLVO_TRY(std::vector<CutListEntry> parts, item_part_geometries(item, settings));
    shared = shared_entries(std::move(parts));
  }
  // Starts from the pieces earlier items put in the job, since the limit is for the whole job.
  std::uint64_t total = pieces.size();
  for (part::SharedCutListEntry& part : shared) {
    // Widened before multiplying: 70,000 of a part times 70,000 copies is 4,900,000,000, which is
    // refused below, where a 32-bit product would wrap to 605,032,704 and pass.
    const std::uint64_t quantity = std::uint64_t{part.quantity} * copies;
    if (quantity > std::numeric_limits<std::uint32_t>::max()) {
      return nest::fail(NestError::input("number too large to fit in target type"));
    }
    part.quantity = static_cast<std::uint32_t>(quantity);
    total += quantity;
  }
  // Checked before the expansion, so a refusal leaves the pieces as they were. With 99,990 pieces
  // in the job, a part of quantity 2 in 6 copies makes 100,002 and is refused.
  if (total > MAX_JOB_PIECES) return nest::fail(too_many_pieces(total, false));
  part::expand_shared_part_copies(pieces, shared, context, counters);
  return shared;
}

}  // namespace

Result<std::vector<CutListEntry>, NestError> item_part_geometries(const design::JobItem& item,
                                                                  const mark_base::Settings& settings) {
  // finished_parts dereferences the product without a check, so a null one has to stop here.
  if (!item.product) return nest::fail(NestError::input("the item has no product"));
  KOLVO_TRY(std::vector<CutListEntry> parts, job_result(built_product_pieces(item.product, settings)));
  return finished_parts(item, settings, std::move(parts));
}

Result<void, NestError> build_item_parts(std::vector<part::JobPart>& pieces,
                                         std::vector<std::vector<part::SharedCutListEntry>>& part_lists,
                                         const design::JobItem& item, const mark_base::Settings& order_settings,
                                         std::size_t place) {
  if (!item.product) return nest::fail(NestError::input("the item has no product"));
  const part::JobItemContext context{"item-" + std::to_string(place) + " product-" + std::string(item.product->id()),
                                        place, item_context(item)};
  // One set of counters serves all builds of the item; a new set per copy would start the labels'
  // copy numbers over and repeat them.
  part::CopyCounters counters;
  const std::string serial(unicode::trim_white_space(order_settings.text_or_number("SERIAL_NO", "")));
  const std::uint32_t copies = item.quantity;
  // Tested before anything is built, so this refusal adds no pieces.
  if (std::optional<std::string> refusal = serial_count_refusal(serial, copies))
    return nest::fail(NestError::input(std::move(*refusal)));
  // A single copy needs no run: it is built with the order's settings untouched.
  const std::optional<SerialRun> run = copies > 1 ? serial_run(serial) : std::nullopt;

  if (run) {
    // A cheap bound that counts one piece per copy, before any build is paid for: 99,000 pieces
    // and 2,000 copies stop here as "at least 101000". The exact count is checked again after each
    // copy's build.
    if (pieces.size() + copies > MAX_JOB_PIECES) return nest::fail(too_many_pieces(pieces.size() + copies, true));
    for (std::uint32_t k = 0; k < copies; ++k) {
      const std::string copy_serial = serial_of_copy(serial, *run, k);
      const mark_base::Settings copy_settings = product::settings_with_text(order_settings, "SERIAL_NO", copy_serial);
      KOLVO_TRY(std::vector<CutListEntry> parts, item_part_geometries(item, copy_settings));
      const std::uint64_t total = pieces.size() + piece_count(parts);
      if (total > MAX_JOB_PIECES) return nest::fail(too_many_pieces(total, false));
      std::vector<part::SharedCutListEntry> shared = shared_entries(std::move(parts));
      part::expand_shared_part_copies(pieces, shared, context, counters);
      part_lists.push_back(std::move(shared));
    }
    return {};
  }

  // A quantity of 0 never makes a run, so it ends up here, after the product and serial checks;
  // their failures are reported first.
  if (copies == 0) return nest::fail(NestError::input("factor must be >= 1, got 0"));
  KOLVO_TRY(std::vector<part::SharedCutListEntry> parts,
            build_parts(pieces, item, order_settings, copies, context, counters));
  part_lists.push_back(std::move(parts));
  return {};
}

}  // namespace kolvo::job
