/*
 * Counts what an open builds against fixed limits, so that every reader sharing one budget draws
 * on the same totals. Most charges go through take, after which an exceeded count refuses for
 * good. Segments and image pixels are instead refused without being charged, so smaller decals can
 * still follow. take_decals_of merges a second budget's decal charges, in full or not at all.
 */
#include "design/store/open_budget.h"

#include <algorithm>

namespace kolvo::design::store {

namespace {

Status take(std::size_t& count, std::size_t more, std::size_t limit, const std::string& what) {
  // Testing the count first keeps limit - count from wrapping below zero, and comparing with the
  // remainder avoids an overflowing sum. With a limit of 10000 and 9990 taken, 10 more fit and 11
  // do not.
  if (count > limit || more > limit - count) {
    // One past the limit marks the budget as spent: every later call fails, even one that takes 0.
    count = limit + 1;
    return fail("the design holds more than " + std::to_string(limit) + " " + what);
  }
  count += more;
  return ok();
}

}  // namespace

Status OpenBudget::take_items(std::size_t count) { return take(items, count, limits_.items, "items"); }

Status OpenBudget::check_per_item(std::size_t count_in_item, const std::string& what) const {
  if (count_in_item > limits_.decals_per_item) {
    return fail("an item holds more than " + std::to_string(limits_.decals_per_item) + " " + what);
  }
  return ok();
}

Status OpenBudget::take_values(std::size_t count) {
  return take(values, count, limits_.values, "parameter values");
}

Status OpenBudget::take_nodes(std::size_t count) { return take(nodes, count, limits_.nodes, "value tree nodes"); }

Status OpenBudget::take_bytes(std::size_t count) {
  // The sentence from take would give a raw byte count, so it is replaced by one in MiB; shifting
  // by 20 turns 134217728 into 128.
  if (Status taken = take(bytes, count, limits_.bytes, "bytes"); !taken) {
    return fail("the design's embedded files and texts come to more than " + std::to_string(limits_.bytes >> 20) +
                " MiB");
  }
  return ok();
}

Status OpenBudget::take_yaml_text(std::size_t count) {
  if (Status taken = take(yaml_text_bytes, count, limits_.yaml_text_bytes, "bytes"); !taken) {
    return fail("the design and its includes come to more than " + std::to_string(limits_.yaml_text_bytes >> 20) +
                " MiB of YAML text, aliases counted as the copies they make");
  }
  return ok();
}

Status OpenBudget::take_decal_bytes(std::size_t count) {
  if (Status taken = take(decal_bytes, count, limits_.decal_bytes, "bytes"); !taken) {
    return fail("the design's decals hold more than " + std::to_string(limits_.decal_bytes >> 20) +
                " MiB of artwork and text, each decal counted");
  }
  return ok();
}

Status OpenBudget::take_decal_segments(std::size_t count) {
  // The counts are public and may have been set past the limit, so min keeps the subtraction at 0
  // or above.
  if (count > limits_.decal_segments - std::min(decal_segments, limits_.decal_segments)) {
    ++decal_refusals;
    // Each refused decal says its own size and what the decals drawn before
    // it took, so that the many sentences of a design past its budget tell
    // its decals apart and show how far past it is.
    return fail("the design's decals would come to more than " + std::to_string(limits_.decal_segments) +
                " segments: this one has " + std::to_string(count) + ", and those drawn before it " +
                std::to_string(decal_segments));
  }
  decal_segments += count;
  return ok();
}

Status OpenBudget::take_decal_image(std::uint64_t image, std::uint64_t pixels) {
  // Looked up before the limit, so a known image passes even when no pixels are left.
  if (image_pixels_.contains(image)) return ok();
  if (pixels > limits_.decal_pixels - std::min(decal_pixels, limits_.decal_pixels)) {
    ++decal_refusals;
    return fail("the design's raster images would come to more than " + std::to_string(limits_.decal_pixels) +
                " pixels, each image counted once");
  }
  image_pixels_.emplace(image, pixels);
  decal_pixels += pixels;
  return ok();
}

Status OpenBudget::take_decals_of(const OpenBudget& other) {
  std::uint64_t pixels = 0;
  for (const auto& [image, own] : other.image_pixels_) {
    // Images both budgets hold are already paid for here. If both have one of 1000 pixels and the
    // other adds one of 500, only 500 are new.
    if (!image_pixels_.contains(image)) pixels += own;
  }
  const bool segments_fit =
      other.decal_segments <= limits_.decal_segments - std::min(decal_segments, limits_.decal_segments);
  const bool pixels_fit = pixels <= limits_.decal_pixels - std::min(decal_pixels, limits_.decal_pixels);
  // Both sums are tested before the first change below, which is what leaves this budget untouched
  // on failure.
  if (!segments_fit || !pixels_fit) return fail("the design's decals would pass the open's budget");
  decal_segments += other.decal_segments;
  decal_pixels += pixels;
  decal_refusals += other.decal_refusals;
  // emplace leaves an image already listed as it is, matching the sum above that skipped it.
  for (const auto& [image, own] : other.image_pixels_) image_pixels_.emplace(image, own);
  return ok();
}

}  // namespace kolvo::design::store
