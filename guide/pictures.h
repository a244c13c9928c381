// The pictures of an assembly step, and the direction each pose is seen from
// (also used by the page views, so a picture and its caption agree).
#pragma once

#include <array>
#include <optional>
#include <span>

#include "assembly/sequence_builder.h"
#include "guide/document.h"

namespace kolvo::guide {

inline constexpr double kIsometric = 0.5773502691896258;  // 1 / √3
using Direction = std::array<double, 3>;

// True when seen from its step's own view: the planner gives a move the view
// of its step, so that is a move with a view.
bool follows_step_view(const AssemblyPose& pose);

// One per pose of step `index` (numbered `number`) with a positive hold, in
// pose order, each showing `shown`.
std::vector<GuideView> step_pictures(std::span<const assembly::SequenceStep> steps,
                                     std::span<const AssemblyPose> poses, std::size_t index, std::uint64_t number,
                                     const NameSet& shown);

// None past the end of the list.
std::optional<Direction> pose_view_direction(std::span<const AssemblyPose> poses, std::size_t j);

}  // namespace kolvo::guide
