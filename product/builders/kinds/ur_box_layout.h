// The Royal Game of Ur box: a finger-jointed box with a sliding lid, its
// board engraved under the bottom, the rules engraved on the lid. x across
// (the board's 3 cells), y along (its 8 cells), z up; millimetres.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "product/builders/joinery/finger_box.h"
#include "product/builders/kinds/text_block_fit.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct UrBoxSpec {
  FingerBox box;  // length across, width along, lid and deep side notches (the rails)
  definition::CutParams cut;  // validated, joint fit raised to the loose fit
  double depth = 0.0;
  double inset = 0.0;  // outside face to inside space: 2 T + cut web
  double inside_across = 0.0;
  double inside_along = 0.0;
};

struct UrBoxLayout {
  UrBoxSpec spec;
  double t = 0.0;
  double cell = 0.0;
  double dice_edge = 0.0;
  double depth = 0.0;
  double inside_across = 0.0;  // 3.25 cells
  double inside_along = 0.0;   // 8.25 cells
  bool maker_mark = false;
};

// The lid's text area and the box's outer sizes, lid coordinates.
struct UrTextFrame {
  double t = 0.0;
  double outside_along = 0.0;
  double outside_height = 0.0;
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;
  double top = 0.0;
  bool maker_mark = false;
};

inline constexpr std::array<std::string_view, 6> kUrRules = {
    "HOW TO PLAY",
    "Two players, seven pieces each. Throw four four-sided dice and count the marked tips that land up: move one "
    "piece that many squares. A throw of none is no move.",
    "Your pieces come on at the inner end of your own row of four and run along it, up the whole middle row, then "
    "back along your own row of two to go off. A piece goes off only by an exact throw.",
    "Land on your rival's piece in the middle row to send it off the board, to start again. You may not land on "
    "your own piece.",
    "A rosette is safe: no piece is taken there, and landing on one gives another throw.",
    "The first to take all seven pieces off the board wins.",
};

// tool, then cell, depth, dice_edge ("ur_box has no {}"), the mark, the box.
Result<UrBoxLayout> ur_box_layout(definition::EvalScope& scope, const definition::SpecTable& table);

// Fails with the cut check's sentences.
Result<UrBoxSpec> ur_box_spec(const definition::CutParams& cut, double tool, double inside_across, double inside_along,
                              double depth);

// MAKER_MARK displays exactly "yes"; a name that does not resolve is off.
bool maker_mark_on(definition::EvalScope& scope);

double ur_outside_across(const UrBoxSpec& spec);
double ur_outside_along(const UrBoxSpec& spec);
double ur_outside_height(const UrBoxSpec& spec);

UrTextFrame ur_text_frame(const UrBoxLayout& layout);
// (min x, min y, max x, max y) of the rules; the mark takes the window's bottom.
std::array<double, 4> ur_rules_rect(const UrTextFrame& frame, bool mark);
std::optional<TextBlockFit> ur_rules_text(const UrTextFrame& frame, bool mark);

// across, along, outside_height, rules_fit; "the Royal Game of Ur gives no {}".
Result<definition::ExprValue> ur_box_value(const UrBoxLayout& layout, std::string_view member);

}  // namespace kolvo::product
