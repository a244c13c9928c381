// The planned guide's document from its assembly sequence: the overview
// pictures, the Parts list with its numbers, and one section per unit of the
// product, each a run of numbered steps with their words and pictures, the
// caller's extra steps where they belong. Numbers run on across sections.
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
  std::uint64_t step_counter = 0;        // the number of the last step made
  std::uint64_t planner_steps_done = 0;  // how many sequence steps were worded
};

// The input of the sequence pages: the assembly taken over, the steps copied,
// the naming made from the first pose and the steps' scopes. Cannot fail.
SequenceInput prepare_sequence_input(const product::Product& product, const product::Settings& settings,
                                     GuideAssembly assembly, std::span<const assembly::SequenceStep> steps);

// The steps made from the extra steps at `place` (for AfterStep those after
// step `after`), numbered on from the input's counter.
std::vector<GuideStep> extra_guide_steps(SequenceInput& input, ExtraStepPlace place, std::uint64_t after = 0);

// The section of the steps whose scope is `group`; titled "The {}" (the
// group, or the product's title for the top) when the guide has several.
GuideSection build_sequence_section(SequenceInput& input, const std::string& group, bool several);

// The document, "Assembling the"; fails only with the product's cut list failure.
Result<GuideDocument> build_sequence_document(SequenceInput input);

}  // namespace kolvo::guide
