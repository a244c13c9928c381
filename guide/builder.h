// The assembly guide document of one item: planned when the planner can take
// the item apart, else a fitting guide from the product's fitting texts alone,
// else nothing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "guide/document.h"
#include "product/product.h"

namespace kolvo::guide {

struct GuideContext {
  std::vector<GuideExtraStep> extra_steps;
  std::vector<std::shared_ptr<const product::Decal>> decals;
  std::string order_label;
  std::vector<std::pair<std::string, std::string>> part_panels;  // part name -> panel label, in insertion order
  // The parts no board holds a copy of, with why
  // ("no board of its stock holds it, 600 × 400 mm"): the parts table says so
  // where their panels would be, the notes explain, no step turns them over.
  std::vector<std::pair<std::string, std::string>> uncut_parts;
  std::optional<GuideLogo> logo;
  std::optional<std::string> footer_text;  // replaces the maker's identity in the footer
  std::optional<std::string> notes;
  std::string item_label;   // "Item {n}" in the job; empty outside a job
  std::uint32_t copies = 1;  // quantity
};

// None when the item gets no guide.
Result<std::optional<GuideDocument>> build_guide_document(const product::Product& product,
                                                          const product::Settings& settings,
                                                          const GuideContext& context);

// "Order {}" and the maker's "{name} · {address}" (unless both are the
// defaults, or the context's footer text in its place), joined by " · ".
std::optional<std::string> guide_footer(const GuideContext& context, const product::Settings& settings);

// The first AfterStep entry whose `after` is 0 or beyond `count` fails with
// "an extra step after step {}: the product has steps 1 to {}".
Status check_extra_steps(std::span<const GuideExtraStep> extra_steps, std::uint64_t count);

}  // namespace kolvo::guide
