/*
 * Turns an assembly sequence into the pages of a guide. The prepared input carries the poses, the
 * naming and two running counters through the whole build: one numbers every printed step, the
 * other counts only the planned steps. Sections are built one after another on the same input,
 * because each continues the counters where the last one stopped and extra steps are slotted in by
 * the planned count. The poses are handed to the document at the very end, once the wording and
 * pictures have read them.
 */
#include "guide/sequence_pages.h"

#include <algorithm>

#include "guide/pictures.h"

namespace kolvo::guide {

SequenceInput prepare_sequence_input(const product::Product& product, const product::Settings& settings,
                                     GuideAssembly assembly, std::span<const assembly::SequenceStep> steps) {
  SequenceInput input;
  input.steps.assign(steps.begin(), steps.end());
  input.part_numbers = product.assembly_numbers(settings);
  // The naming reads the poses, so it must be made before the assembly is moved into the input.
  input.naming = part_naming(input.steps, assembly.poses, input.part_numbers);
  input.assembly = std::move(assembly);
  // Product and settings are held by pointer and must outlive the input.
  input.product = &product;
  input.settings = &settings;
  return input;
}

std::vector<GuideStep> extra_guide_steps(SequenceInput& input, ExtraStepPlace place, std::uint64_t after) {
  std::vector<GuideStep> out;
  for (const GuideExtraStep& extra : input.extra_steps) {
    if (extra.place != place || (place == ExtraStepPlace::AfterStep && extra.after != after)) continue;
    out.push_back(GuideStep{{GuideLine{extra.text, GuideLineKind::Plain}}, {}, ++input.step_counter});
  }
  return out;
}

GuideSection build_sequence_section(SequenceInput& input, const std::string& group, bool several) {
  GuideSection section;
  // The planned count is 0 only until the first step is worded, so these steps open the first
  // section and no later one.
  if (input.planner_steps_done == 0) section.steps = extra_guide_steps(input, ExtraStepPlace::BeforeFirst);
  for (std::size_t i = 0; i < input.steps.size(); ++i) {
    const assembly::SequenceStep& step = input.steps[i];
    if (step.scope != group) continue;
    const std::uint64_t number = ++input.step_counter;
    NameSet shown(step.placed_before.begin(), step.placed_before.end());
    shown.insert(step.copies.begin(), step.copies.end());
    GuideStep guide_step;
    guide_step.number = number;
    guide_step.lines = step_lines(input.steps, input.assembly.poses, input.naming, i);
    guide_step.views = step_pictures(input.steps, input.assembly.poses, i, number, shown);
    section.steps.push_back(std::move(guide_step));
    // Counted before the extras are looked up, so `after` = 1 means the first planned step in page
    // order, whatever number it was printed with.
    ++input.planner_steps_done;
    for (GuideStep& extra : extra_guide_steps(input, ExtraStepPlace::AfterStep, input.planner_steps_done)) {
      section.steps.push_back(std::move(extra));
    }
  }
  if (several) section.title = "The " + (group.empty() ? input.product->title() : group);
  return section;
}

Result<GuideDocument> build_sequence_document(SequenceInput input) {
  GuideDocument doc;
  doc.product_name = input.product->title();
  doc.title_lead = "Assembling the";
  doc.assembled_view = GuideView{GuideViewKind::Assembled, 0, "assembled.png", "The " + doc.product_name + " assembled", {}};
  NameSet exploded_parts;
  if (!input.assembly.poses.empty()) {
    for (const PlacedPart& p : input.assembly.poses.front().parts) exploded_parts.insert(p.name);
  }
  doc.views.push_back(GuideView{GuideViewKind::Layout, 0, "parts.png", "The parts as cut", {}});
  doc.views.push_back(
      GuideView{GuideViewKind::Pose, 0, "exploded.png", "The parts laid out to go together", std::move(exploded_parts)});

  std::vector<std::string> groups;
  for (const assembly::SequenceStep& step : input.steps) {
    // Removing and adding again orders the groups by their last step: scopes "", lid, "" give lid
    // first and then the top, so a unit comes before the group that finishes later.
    std::erase(groups, step.scope);
    groups.push_back(step.scope);
  }
  for (const std::string& group : groups) {
    doc.sections.push_back(build_sequence_section(input, group, groups.size() >= 2));
  }
  std::vector<GuideStep> last = extra_guide_steps(input, ExtraStepPlace::AfterLast);
  if (!doc.sections.empty()) {
    for (GuideStep& step : last) doc.sections.back().steps.push_back(std::move(step));
  }

  KOLVO_TRY(const std::vector<part::CutListEntry> pieces, input.product->cut_pieces(*input.settings));
  std::map<std::string, std::uint64_t> seen;
  std::vector<std::string> names;
  for (const part::CutListEntry& entry : pieces) names.push_back(entry.geometry.name);
  for (const part::CutListEntry& entry : pieces) {
    const std::string& name = entry.geometry.name;
    GuidePart part{part::shown_part_name_among(name, names), name, std::nullopt, std::nullopt, entry.quantity};
    const std::uint64_t before = seen[name]++;
    // The plain name is tried first, then the name with its count of earlier entries: a second
    // entry called side looks for side and then side_1. With neither, the part has no number.
    if (auto n = input.part_numbers.find(name); n != input.part_numbers.end()) {
      part.number = n->second;
    } else if (auto m = input.part_numbers.find(name + "_" + std::to_string(before)); m != input.part_numbers.end()) {
      part.number = m->second;
    }
    doc.parts.push_back(std::move(part));
  }
  doc.numbered_parts = !input.part_numbers.empty();
  doc.assembly = std::move(input.assembly);
  return doc;
}

}  // namespace kolvo::guide
