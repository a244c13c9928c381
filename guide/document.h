// The assembly guide of one item, complete in content but not yet drawn, with
// the 3-D data every picture is drawn from. A plain value referring to no
// product, settings or design.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assembly/assembly_moves.h"
#include "part/piece_name.h"
#include "part/placed_part.h"

namespace kolvo::guide {

using part::PlacedPart;
// One arrangement of every copy, as the planner's moves give it.
using AssemblyPose = assembly::AssemblyMove;
using PoseTurn = assembly::MoveTurn;
using NameSet = std::set<std::string>;

enum class GuideViewKind : std::uint8_t { Layout = 0, Assembled = 1, Pose = 2 };

struct GuideView {
  GuideViewKind kind = GuideViewKind::Layout;
  std::uint64_t pose = 0;  // for a Pose view: an index into the assembly's poses
  std::string file_name;   // also the drawn picture's key
  std::string caption;
  NameSet shown_parts;     // empty for Layout and Assembled pictures
};

enum class GuideLineKind : std::uint8_t { Plain = 0, TurnOver = 1, TapeOn = 2, TapeOff = 3, Note = 4 };

struct GuideLine {
  std::string text;
  GuideLineKind kind = GuideLineKind::Plain;
  friend bool operator==(const GuideLine&, const GuideLine&) = default;
};

struct GuideStep {
  std::vector<GuideLine> lines;
  std::vector<GuideView> views;
  std::uint64_t number = 0;  // from 1, running on across sections
};

struct GuideSection {
  std::vector<GuideStep> steps;
  std::optional<std::string> title;
};

struct GuidePart {
  std::string name;  // as people read it (shown_part_name); " (printed)" after a printed part
  std::string key;   // the part's own name; empty for a printed part
  std::optional<std::string> panel;
  std::optional<std::int32_t> number;
  std::uint32_t count = 0;
};

struct GuideHardware {
  std::string name;
  std::uint32_t count = 1;
  friend bool operator==(const GuideHardware&, const GuideHardware&) = default;
};

struct GuideLogo {
  std::string name;  // named in the image decoder's messages
  std::string png;
};

// An Assembled view's directions, by index.
inline constexpr std::array<std::array<double, 3>, 6> kViewDirections{{
    {1, 1, 1}, {1, -1, 1}, {1, 0, 0}, {-1, -1, 1}, {-1, 0, 0}, {1, 1, -1}}};

struct GuideAssembly {
  std::vector<AssemblyPose> poses;                   // empty in a fitting guide
  std::optional<std::vector<PlacedPart>> laid_out;   // the parts as cut
  std::optional<std::vector<PlacedPart>> assembled;  // the finished item
  std::uint8_t view_direction = 0;                   // 0 for several pieces, 2 for one
};

enum class ExtraStepPlace : std::uint8_t { BeforeFirst = 0, AfterLast = 1, AfterStep = 2 };

// A step text the caller adds; `after` counts the product's own steps from 1.
struct GuideExtraStep {
  ExtraStepPlace place = ExtraStepPlace::BeforeFirst;
  std::uint64_t after = 0;
  std::string text;
};

struct GuideDocument {
  std::optional<GuideView> assembled_view;
  std::string product_name;
  std::string title_lead;  // "Assembling the" or "Fitting the"
  std::vector<GuidePart> parts;
  bool numbered_parts = false;
  std::vector<GuideHardware> hardware;
  std::vector<GuideView> views;  // overview pictures before the steps
  std::vector<GuideSection> sections;
  GuideAssembly assembly;
  std::optional<GuideLogo> logo;
  std::optional<std::string> footer;
  std::optional<std::string> notes;
  // On the cover ("Item 4 · build 2"); none outside a job.
  std::optional<std::string> item_line;
  // How many are built: the parts table counts the parts of all of them, as
  // its panels are theirs.
  std::uint32_t copies = 1;

  // The assembled view, the overview views, then each step's views, section
  // by section. References, no copies.
  std::vector<std::reference_wrapper<const GuideView>> all_views() const;
};

using part::shown_part_name;

}  // namespace kolvo::guide
