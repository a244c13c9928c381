// The notes telling the operator how to set a board up for each machining
// step of a panel (turned over when unpinned and two-sided, or seated on the
// spoilboard's dowels). Pure text functions over a stock's panel file map.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/cam/send/step_kind.h"

namespace kolvo::server {

// One stock's panel files by name, in the order made: each panel's drawings
// ("{panel}-combined.svg", "{panel}-back.svg", …) and its setup sheet
// "{panel}-setup.txt". Names are unique; the first of a repeated name wins.
using PanelFileMap = std::vector<std::pair<std::string, std::string>>;


// One machining step as the notes see it, in run order.
struct StepFlags {
  bool veneer = false;    // the step scores veneer lines with a chosen veneer tool
  bool engraves = false;  // the step engraves (or scores outlines with an engrave tool)
  StepKind kind = StepKind::Cut;
  friend bool operator==(const StepFlags&, const StepFlags&) = default;
};

// The text under "{panel}-setup.txt"; empty when the map has none.
std::string_view panel_setup_text(const PanelFileMap& files, std::string_view panel);

// The back step's note of a panel with a back face and no pins: the sheet's
// "back:" line under the back drawing's name (first such pair wins outright),
// else its last "veneer back:" line under the back veneer drawing's name,
// capitalised; else one of two fixed sentences, by whether the back drawing exists.
std::string back_turn_note(const PanelFileMap& files, std::string_view panel);

// "X {a} and X {b}" from the first "{panel}: pinned" line naming two spoilboard holes.
std::optional<std::string> pinned_pin_positions(const PanelFileMap& files, std::string_view panel);

// The millimetres trimmed off each edge of the reference corner, as written
// on the first line that names "{panel}-pins.svg" and the trim.
std::optional<std::string> pins_trim_amount(const PanelFileMap& files, std::string_view panel);

// The note of the step that cuts the pin holes and seats the board.
std::string pins_step_note(const std::optional<std::string>& pin_positions, bool laser_job,
                           const std::optional<std::string>& trim);

// One note per later step of a pinned panel, in order: each machine zeroed
// once, the board turned end for end when the step needs the other face up.
std::vector<std::string> pinned_step_notes(std::span<const StepFlags> steps, bool laser_job, bool router_job,
                                           const std::optional<std::string>& trim);

// Appends one zeroing sentence per machine ("laser" or "router"), each followed by a blank.
void zeroing_text(std::span<const std::string> machines, const std::optional<std::string>& trim, std::string& out);

}  // namespace kolvo::server
