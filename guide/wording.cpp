/*
 * Turns planned assembly steps into the sentences a reader follows. `part_naming` first gathers
 * what the words depend on: which part each copy is, which copies form a named unit, and the part
 * numbers. `step_lines` then writes one step, with the instruction first and any turn-over, tape
 * and note lines after it. The instruction is chosen from the step's joints, reduced to contacts,
 * and from the poses, which tell whether the built item comes down. Nothing is kept between calls,
 * so each result depends only on the arguments.
 */
#include "guide/wording.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "part/tab_slot_mate.h"

namespace kolvo::guide {
namespace {

// NaN compares unequal to 0, so without the first test a NaN would count as a movement and pick a
// turn, slide or swing sentence.
bool non_zero(double v) { return !std::isnan(v) && v != 0.0; }

bool contains(std::span<const std::string> names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<StepContact> contacts_of(const assembly::SequenceStep& step) {
  std::vector<StepContact> out;
  out.reserve(step.closed.size());
  for (const assembly::PlacedJoint& joint : step.closed) out.push_back(step_contact(joint));
  return out;
}

// A named unit wins over a list of its copies: base, side_0 and side_1 become "the drawer" when
// they are exactly that group. `placed` matters only when no group matches.
std::string phrase_or_parts(const PartNaming& naming, std::span<const std::string> names,
                            std::span<const std::string> placed = {}) {
  if (auto group = group_phrase(naming, names)) return *group;
  return describe_parts(naming, names, placed);
}

// Whether the step's parts come down onto what is built: between its first
// two poses, the first copy that moved went down by more than half its move.
bool moves_down(std::span<const AssemblyPose> poses, std::size_t index) {
  for (std::size_t j = 0; j < poses.size(); ++j) {
    if (poses[j].step != index) continue;
    // A step shown in a single pose has no move to measure, so it counts as not going down.
    if (j + 1 >= poses.size() || poses[j + 1].step != index) return false;
    const auto& first = poses[j].parts;
    const auto& second = poses[j + 1].parts;
    // Copies are paired by position and not by name, so both poses must list them in the same
    // order. `min` keeps the walk inside the shorter list.
    for (std::size_t k = 0; k < std::min(first.size(), second.size()); ++k) {
      const part::Vec3& a = first[k].frame.origin;
      const part::Vec3& b = second[k].frame.origin;
      const double distance = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
      // The first copy that shifts by more than rounding noise decides alone. From z 50 to z 10
      // the change is -40, below -20, so it goes down; a slanted move that drops by exactly half
      // its length does not.
      if (distance > 1e-6) return b[2] - a[2] < -0.5 * distance;
    }
    return false;
  }
  return false;
}

// Tries the forms in a fixed order: a starting line, a joint's own guide text, a sentence for a
// turn, slide or swing, and last a plain one that names the kinds of contact. Later forms are
// reached only when the earlier ones gave nothing, so reordering them changes the text of steps
// that fit several.
std::string instruction(const assembly::SequenceStep& step, std::span<const AssemblyPose> poses,
                        const PartNaming& naming, std::size_t index) {
  const std::vector<std::string>& parts = step.copies;
  // A step with steps of its own brings in a unit that is already assembled. It is spoken of as
  // one thing, "it", however many copies it holds.
  const bool piece = !step.step.steps.empty();
  if (step.placed_before.empty()) {
    if (!piece && parts.size() != 1) return "Start by fitting " + describe_parts(naming, parts) + " together.";
    return "Start with " + phrase_or_parts(naming, parts) + ".";
  }
  const std::vector<StepContact> all = contacts_of(step);
  std::vector<StepContact> inner;
  std::vector<StepContact> outer;
  for (const StepContact& c : all) {
    // Splits joints within the step's own copies from those to what already stands. With side_0
    // and side_1 placed on the base, side_0 to side_1 is inner and side_0 to base is outer. A
    // piece has no inner contacts, since its copies were joined earlier.
    if (!piece && !parts.empty() && contains(parts, c.touching) && contains(parts, c.touched)) {
      inner.push_back(c);
    } else {
      outer.push_back(c);
    }
  }
  const std::string pieces_text = phrase_or_parts(naming, parts, step.placed_before);
  std::string partners_text;
  // When what stands is exactly one unit, its name is enough. Otherwise only the copies that the
  // outer contacts touch are named, each once, and not everything placed so far.
  if (auto group = group_phrase(naming, step.placed_before)) {
    partners_text = *group;
  } else {
    std::vector<std::string> partners;
    for (const StepContact& c : outer) {
      for (const std::string* name : {&c.touching, &c.touched}) {
        if (!contains(parts, *name) && !contains(partners, *name)) partners.push_back(*name);
      }
    }
    partners_text = describe_parts(naming, partners);
  }
  const std::string built_text = group_phrase(naming, step.placed_before).value_or("what you have built");
  const std::string pronoun = !piece && parts.size() != 1 ? "them" : "it";

  std::optional<std::string> sentence;
  for (const StepContact& c : outer) {
    // The first outer contact with its own text settles the sentence, ahead of any movement. Only
    // the first {parts} in it is filled in, and the 7 is that marker's length.
    if (c.guide_text.empty()) continue;
    std::string text = c.guide_text;
    if (const std::size_t at = text.find("{parts}"); at != std::string::npos) text.replace(at, 7, pieces_text);
    sentence = std::move(text);
    break;
  }
  for (const StepContact& c : outer) {
    // A guide text found above must not be overwritten, so the loop ends before looking at any
    // contact.
    if (sentence) break;
    const bool slides = non_zero(c.direction[0]) || non_zero(c.direction[1]);
    // Within one contact a turn beats a slide, and a slide beats a swing. Between contacts the
    // earlier one with any movement wins, and a contact that moves nothing passes the choice on to
    // the next.
    if (non_zero(c.turn)) {
      // Only this contact's slot copy is told to turn, even if the step has several partners.
      const std::vector<std::string> touched{c.touched};
      const std::string then = ", then turn " + describe_parts(naming, touched) + " until it locks.";
      sentence = step.step.built_moves
                     ? "Lower " + built_text + " onto " + pieces_text + ", the feet dropping through its slots" + then
                     : "Drop " + pieces_text + " onto " + partners_text + ", the feet through the slots" + then;
    } else if (slides) {
      sentence = c.kind == static_cast<std::uint8_t>(part::MateKind::TSlide)
                     ? "Drop " + pieces_text + " onto " + partners_text +
                           ", the feet through the bars of the slots, then slide " + pronoun +
                           " out along the stems until the feet catch."
                     : "Hang " + pieces_text + " on " + partners_text + ", the hooks through the slots, then slide " +
                           pronoun + " down until the hooks catch.";
    } else if (non_zero(c.swing)) {
      sentence = "Spring the feet of " + pieces_text + " into the keyholes in " + partners_text + " with " + pronoun +
                 " level, then swing " + pronoun + " up.";
    }
    if (sentence) break;
  }
  if (!sentence) {
    const std::string how = contact_phrases(outer);
    // The poses are asked only when the built item is what moves. Without poses for this step the
    // answer is no, and the sentence says "Slide".
    if (step.step.built_moves && moves_down(poses, index)) {
      sentence = "Lower " + built_text + " onto " + pieces_text + ": " + how + ".";
    } else if (step.step.built_moves) {
      sentence = "Slide " + built_text + " into " + pieces_text + ": " + how + ".";
    } else {
      sentence = "Fit " + pieces_text + " to " + partners_text + ": " + how + ".";
    }
  }
  // Copies that join each other must be fitted before they meet the rest, so this sentence goes in
  // front. It lists the copies without `placed`, so it never says "another" or "the last".
  if (!inner.empty()) {
    return "Fit " + describe_parts(naming, parts) + " together first: " + contact_phrases(inner) + ". " + *sentence;
  }
  return *sentence;
}

std::optional<std::string> turn_over_line(const assembly::SequenceStep& step, std::span<const AssemblyPose> poses,
                                          const PartNaming& naming, std::size_t index) {
  // A piece is left out because its copies were turned, if needed, when it was put together.
  if (!step.step.steps.empty() || step.copies.empty()) return std::nullopt;
  for (const AssemblyPose& pose : poses) {
    if (pose.step != index) continue;
    std::vector<std::string> turned;
    for (const PlacedPart& p : pose.parts) {
      // A part that was not cut has no face that was up on a sheet.
      const auto of = naming.part_of.find(p.name);
      // `uncut` is looked up by the part's name, or by the copy's own name when its part isn't
      // known.
      if (naming.uncut.contains(of == naming.part_of.end() ? p.name : of->second)) continue;
      // A pose can also show copies placed earlier, so only this step's are considered. For a unit
      // axis, above 0.5 means within 60 degrees of straight up, which leaves out copies standing
      // on edge.
      if (contains(step.copies, p.name) && p.frame.w[2] > 0.5) turned.push_back(p.name);
    }
    // The first pose of the step settles the matter either way; its later poses are not looked at.
    if (turned.empty()) return std::nullopt;
    return "Turn over " + describe_parts(naming, turned) + ": " + (turned.size() == 1 ? "it goes" : "they go") +
           " in with the face that was up on the sheet facing down.";
  }
  return std::nullopt;
}

}  // namespace

// The one place that knows which entries of `further` hold the direction, the turn and the swing.
// The wording code reads only the named fields of the contact.
StepContact step_contact(const assembly::PlacedJoint& joint) {
  return StepContact{joint.tab_copy,
                     joint.slot_copy,
                     static_cast<std::uint8_t>(joint.mate.kind),
                     {joint.mate.further[2], joint.mate.further[3]},
                     joint.mate.further[4],
                     joint.mate.further[5],
                     joint.mate.guide_text,
                     joint.mate.guide_phrase};
}

// Doesn't fill `uncut`, which `turn_over_line` reads, so a caller with parts that are not cut has
// to add them to the result.
PartNaming part_naming(std::span<const assembly::SequenceStep> steps, std::span<const AssemblyPose> poses,
                       std::map<std::string, std::int32_t> numbers) {
  PartNaming naming;
  naming.numbers = std::move(numbers);
  if (!poses.empty()) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const PlacedPart& p : poses.front().parts) pairs.emplace_back(p.name, p.part->name);
    // Being stable, the sort keeps copies of the same name in pose order, and `insert_or_assign`
    // then lets the last one win. Two entries named side_0, for "x" and then "top", end as "top".
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [copy, part] : pairs) naming.part_of.insert_or_assign(copy, part);
  }
  std::map<std::string, std::size_t> index;
  for (const assembly::SequenceStep& step : steps) {
    if (step.scope.empty()) continue;
    // Remembers a position and not a pointer, because `groups` may move as it grows. The size is
    // read before the push, so it is the index the new group gets. A scope that returns later adds
    // to its first group.
    auto [at, fresh] = index.try_emplace(step.scope, naming.groups.size());
    if (fresh) naming.groups.push_back(PartGroup{step.scope, {}});
    for (const std::string& name : step.copies) naming.groups[at->second].parts.insert(name);
  }
  return naming;
}

// Gathers the names by part and number, words each gathering by how many copies the product has
// and how many are in place, then joins them as a list. Names are counted as given, so one passed
// twice counts as two copies.
std::string describe_parts(const PartNaming& naming, std::span<const std::string> names,
                           std::span<const std::string> placed) {
  struct Group {
    std::string noun;
    std::optional<std::int32_t> number;
    std::size_t count = 0;
  };
  std::vector<Group> groups;
  for (const std::string& name : names) {
    const auto of = naming.part_of.find(name);
    const std::string noun = of != naming.part_of.end() ? of->second : name;
    std::optional<std::int32_t> number;
    // A number for the part comes before one for the single copy. If only shelf_0 of three shelves
    // has number 5, shelf_0 and shelf_1 stay apart: "one shelf (no. 5) and one shelf".
    if (auto n = naming.numbers.find(noun); n != naming.numbers.end()) {
      number = n->second;
    } else if (auto m = naming.numbers.find(name); m != naming.numbers.end()) {
      number = m->second;
    }
    auto at = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.noun == noun && g.number == number; });
    if (at == groups.end()) {
      groups.push_back(Group{noun, number, 1});
    } else {
      ++at->count;
    }
  }
  std::vector<std::string> item_parts;
  for (const auto& [copy, part] : naming.part_of) item_parts.push_back(part);
  std::vector<std::string> phrases;
  for (const Group& g : groups) {
    const std::string word = part::shown_part_name_among(g.noun, item_parts);
    std::size_t copies = 0;
    for (const auto& [copy, part] : naming.part_of) copies += part == g.noun ? 1 : 0;
    std::string phrase;
    std::size_t in_place = 0;
    // Counts copies of the same part that already stand, leaving out those being named now, so a
    // copy listed in both places isn't taken for an earlier one.
    for (const std::string& name : placed) {
      const auto of = naming.part_of.find(name);
      in_place += of != naming.part_of.end() && of->second == g.noun && !contains(names, name) ? 1 : 0;
    }
    // With four sides, one in place gives "another side" and three give "the last side". With two
    // ends and one in place it is "the other end".
    if (g.count == 1 && copies >= 2 && in_place > 0) {
      phrase = in_place + 1 < copies ? "another " + word : (copies == 2 ? "the other " : "the last ") + word;
    } else if (g.count == 1) {
      phrase = (!naming.part_of.empty() && copies >= 2 ? "one " : "the ") + word;
    } else if (g.count != copies) {
      // A count short of all the copies gets a bare number. "both" and "the 4" say that none are
      // left over, so they are used only when the count equals the known copies.
      phrase = std::to_string(g.count) + " " + word + "s";
    } else if (g.count == 2) {
      phrase = "both " + word + "s";
    } else {
      phrase = "the " + std::to_string(g.count) + " " + word + "s";
    }
    if (g.number) phrase += " (no. " + std::to_string(*g.number) + ")";
    phrases.push_back(std::move(phrase));
  }
  if (phrases.empty()) return {};
  std::string out = phrases.front();
  // Stops before the last phrase, which is joined with "and": three phrases read "a, b and c", two
  // read "a and b", and one stands alone.
  for (std::size_t k = 1; k + 1 < phrases.size(); ++k) out += ", " + phrases[k];
  if (phrases.size() >= 2) out += " and " + phrases.back();
  return out;
}

// Needs the same set of names, so order and repeats don't matter but one copy more or less does.
// If two groups hold the same copies, the one listed first gives the name.
std::optional<std::string> group_phrase(const PartNaming& naming, std::span<const std::string> names) {
  const NameSet set(names.begin(), names.end());
  for (const PartGroup& group : naming.groups) {
    if (group.parts == set) return "the " + group.name;
  }
  return std::nullopt;
}

std::string contact_phrases(std::span<const StepContact> contacts) {
  std::vector<std::string> phrases;
  for (const StepContact& c : contacts) {
    // A joint's own phrase replaces the wording of its kind. Repeats are dropped by comparing the
    // text, so two kinds with the same words also appear once.
    std::string phrase =
        c.guide_phrase.empty() ? part::mate_kind_wording(static_cast<part::MateKind>(c.kind)) : c.guide_phrase;
    if (std::find(phrases.begin(), phrases.end(), phrase) == phrases.end()) phrases.push_back(std::move(phrase));
  }
  std::string out;
  for (const std::string& phrase : phrases) out += (out.empty() ? "" : " and ") + phrase;
  return out;
}

// `index` must lie within `steps`, as it isn't checked, and it is also the value that a pose's
// `step` has to equal to belong here. The instruction is always added, so the list is never empty
// and its front is the main sentence.
std::vector<GuideLine> step_lines(std::span<const assembly::SequenceStep> steps, std::span<const AssemblyPose> poses,
                                  const PartNaming& naming, std::size_t index) {
  const assembly::SequenceStep& step = steps[index];
  std::vector<GuideLine> lines;
  lines.push_back({instruction(step, poses, naming, index), GuideLineKind::Plain});
  if (auto line = turn_over_line(step, poses, naming, index)) lines.push_back({*line, GuideLineKind::TurnOver});
  for (const product::Tape& tape : step.step.tape_on) {
    const std::vector<std::string> a{tape.a};
    const std::vector<std::string> b{tape.b};
    lines.push_back({"Hold " + describe_parts(naming, a) + " and " + describe_parts(naming, b) +
                         " together with painter's or masking tape.",
                     GuideLineKind::TapeOn});
  }
  // One line is enough for all the pairs, while each tape put on above gets a line naming its two
  // copies.
  if (!step.step.tape_off.empty()) lines.push_back({"Take the tape off.", GuideLineKind::TapeOff});
  if (!step.step.note.empty()) lines.push_back({step.step.note, GuideLineKind::Note});
  return lines;
}

}  // namespace kolvo::guide
