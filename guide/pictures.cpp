/*
 * Chooses which poses of an assembly step get a picture and gives each its file name, caption and
 * viewing direction. step_pictures walks the poses and keeps those of the asked step that are
 * held; pose_view_direction settles the side each is seen from, which the caption then names if it
 * is not the default. Views refer to poses by index, so they hold only for the same span.
 */
#include "guide/pictures.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "guide/wording.h"
#include "part/tab_slot_mate.h"

namespace kolvo::guide {
namespace {

constexpr double c = kIsometric;
constexpr Direction kDefault{c, c, c};
constexpr Direction kBelow{c, c, -c};
constexpr Direction kBehind{-c, -c, c};

// A NaN compares unequal to 0, so it has to be ruled out separately.
bool non_zero(double v) { return !std::isnan(v) && v != 0.0; }

bool near(const Direction& a, const Direction& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) <= 1e-9;
}

// At least two digits: 7 gives "07" and 123 stays "123".
std::string padded(std::uint64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%02llu", static_cast<unsigned long long>(number));
  return text;
}

}  // namespace

bool follows_step_view(const AssemblyPose& pose) { return pose.step.has_value() && pose.view.has_value(); }

std::optional<Direction> pose_view_direction(std::span<const AssemblyPose> poses, std::size_t j) {
  if (j >= poses.size()) return std::nullopt;
  const AssemblyPose& pose = poses[j];
  if (pose.view) return *pose.view;
  if (pose.name == "ready" && !follows_step_view(pose)) return kDefault;
  if (!pose.step) return kDefault;
  // The first pose of the same step that has a view or joints decides for the step; later ones are
  // not looked at.
  for (const AssemblyPose& p : poses) {
    if (p.step != pose.step || (!p.view && p.joints.empty())) continue;
    if (p.view) return *p.view;
    for (const assembly::PlacedJoint& joint : p.joints) {
      const StepContact contact = step_contact(joint);
      // Joints are tried in order, and for each the turn is tested before the sideways push. A
      // joint with neither, or a sideways T-slide, leaves the choice to the next, and the default
      // remains if none decides.
      if (non_zero(contact.turn)) return kBelow;
      if ((non_zero(contact.direction[0]) || non_zero(contact.direction[1])) &&
          contact.kind != static_cast<std::uint8_t>(part::MateKind::TSlide)) {
        return kBehind;
      }
    }
    return kDefault;
  }
  return kDefault;
}

std::vector<GuideView> step_pictures(std::span<const assembly::SequenceStep> steps,
                                     std::span<const AssemblyPose> poses, std::size_t index, std::uint64_t number,
                                     const NameSet& shown) {
  std::vector<GuideView> views;
  for (std::size_t j = 0; j < poses.size(); ++j) {
    const AssemblyPose& pose = poses[j];
    // A pose without a step equals no index, so it never gets a picture here.
    if (pose.step != index || !(pose.hold > 0)) continue;
    GuideView view{GuideViewKind::Pose, j, {}, {}, shown};
    if (index == 0) {
      view.file_name = "start.png";
      view.caption = "The first piece in place";
    } else if (index < steps.size() && steps[index].placed_before.empty()) {
      view.file_name = "step-" + padded(number) + ".png";
      view.caption = "Step " + std::to_string(number);
    } else {
      std::string suffix;
      // "pushed in" is the plain picture of a step: for step 4 it is step-04.png, while "ready"
      // becomes step-04-ready.png with the caption "Step 4, lined up".
      if (pose.name != "pushed in") {
        suffix = "-" + pose.name;
        for (char& ch : suffix) {
          if (ch == ' ') ch = '-';
        }
      }
      view.file_name = "step-" + padded(number) + suffix + ".png";
      // Each picture of a step says which move it shows: a step that is
      // pushed in and then slid (hooks hung, then dropped) draws two
      // pictures that would otherwise share one caption.
      view.caption = "Step " + std::to_string(number);
      if (pose.name == "ready") {
        view.caption += ", lined up";
      } else if (pose.name != "pushed in" && !pose.name.empty()) {
        view.caption += ", " + pose.name;
      }
      const Direction d = pose_view_direction(poses, j).value_or(kDefault);
      if (near(d, kBelow)) {
        view.caption += ", seen from below";
      } else if (near(d, kBehind)) {
        view.caption += ", seen from behind";
      }
    }
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace kolvo::guide
