// The planned guide's document from its assembly sequence: overview pictures,
// the numbered parts list, and a section of numbered steps per unit of the
// product, with the caller's extra steps. Numbers run on across sections.
#pragma once

#include <map>
#include <vector>

#include "assembly/sequence_builder.h"
#include "base/result.h"
#include "guide/document.h"
#include "guide/wording.h"
#include "product/product.h"

namespace kolvo::guide {

struct SequenceInput {
  GuideAssembly assembly;
  std::vector<assembly::SequenceStep> steps;
  PartNaming naming;
  const product::Product* product = nullptr;
  const product::Settings* settings = nullptr;
  std::vector<GuideExtraStep> extra_steps;
  std::map<std::string, std::int32_t> part_numbers;
  std::uint64_t step_counter = 0;        // the last step made
  std::uint64_t planner_steps_done = 0;  // sequence steps worded
};

// The naming made from the first pose and the steps' scopes.
SequenceInput prepare_sequence_input(const product::Product& product, const product::Settings& settings,
                                     GuideAssembly assembly, std::span<const assembly::SequenceStep> steps);

// The extra steps at `place` (for AfterStep those after step `after`),
// numbered on from the input's counter.
std::vector<GuideStep> extra_guide_steps(SequenceInput& input, ExtraStepPlace place, std::uint64_t after = 0);

// The steps whose scope is `group`, titled "The {}" (the group, or the
// product's title for the top) when the guide has several.
GuideSection build_sequence_section(SequenceInput& input, const std::string& group, bool several);

// The document, "Assembling the"; fails only with the product's cut list failure.
Result<GuideDocument> build_sequence_document(SequenceInput input);

}  // namespace kolvo::guide
