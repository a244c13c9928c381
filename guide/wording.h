// The words of the assembly steps. Pure; nothing fails: missing groups,
// numbers or poses only change the wording.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assembly/sequence_builder.h"
#include "guide/document.h"

namespace kolvo::guide {

struct PartGroup {
  std::string name;
  NameSet parts;
};

struct PartNaming {
  std::vector<PartGroup> groups;             // in order of first appearance among the steps
  std::map<std::string, std::string> part_of;  // copy name -> its cut part
  std::map<std::string, std::int32_t> numbers;
  std::set<std::string> uncut;  // cut parts no board holds: no step turns them over
};

// One contact as the wording reads a closed joint: the tab side touches the
// slot side; the joint's fitting motion gives the slide, twist and swing.
struct StepContact {
  std::string touching;
  std::string touched;
  std::uint8_t kind = 0;
  std::array<double, 2> direction{};
  double turn = 0.0;
  double swing = 0.0;
  std::string guide_text{};  // the joint's own instruction, if any
  std::string guide_phrase{};  // how the joint engages, where its kind's words would not say
};

StepContact step_contact(const assembly::PlacedJoint& joint);

// Groups from the steps' scopes in order of first appearance, each copy's part
// from the first pose, and the product's numbers.
PartNaming part_naming(std::span<const assembly::SequenceStep> steps, std::span<const AssemblyPose> poses,
                       std::map<std::string, std::int32_t> numbers);

// "the lid", "one side", "both sides", "2 sides", "the 4 sides", with " (no. {})"
// where a number is known, joined "a, b and c". A single copy whose part has
// copies among `placed` (those already in place) is "the other side" (the
// last of two), "the last side" (the last of more) or "another side".
std::string describe_parts(const PartNaming& naming, std::span<const std::string> names,
                           std::span<const std::string> placed = {});
// "the {group}" when the names are exactly one group's parts.
std::optional<std::string> group_phrase(const PartNaming& naming, std::span<const std::string> names);
// How the contacts engage, each phrase once (a joint's own, else its kind's),
// joined by " and ".
std::string contact_phrases(std::span<const StepContact> contacts);

// Every line of step `index`: the instruction, the turn-over line, the tape
// lines, "Take the tape off." and the note, those that apply.
std::vector<GuideLine> step_lines(std::span<const assembly::SequenceStep> steps, std::span<const AssemblyPose> poses,
                                  const PartNaming& naming, std::size_t index);

}  // namespace kolvo::guide
