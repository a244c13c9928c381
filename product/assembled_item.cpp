/*
 * Works out, from a product's definition and a set of settings, how its cut pieces become an
 * assembled item. Conditions, counts and lengths in the definition are evaluated in a scope built
 * from the settings, and a failed evaluation ends the function with an error. An empty optional is
 * a different answer: the product has no such frame or assembly. product_assembly gathers fold
 * frame, pieces and mates and hands them to the installed builder, and product_linked_assembly
 * repeats that result side by side. The installed builder is the only state shared between calls,
 * and a mutex guards it.
 */
#include "product/assembled_item.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "base/log.h"
#include "base/not_built.h"
#include "mark/mark_template.h"
#include "product/builders/joinery/arc_rise.h"
#include "product/builders/bin_builders.h"
#include "product/builders/checks/fold_frame.h"
#include "product/builders/checks/text_template.h"
#include "product/builders/elements/maker_layout.h"
#include "product/builders/joinery/box_wall.h"
#include "product/builders/part_builder.h"
#include "product/decals_mounts.h"
#include "product/defined_product.h"
#include "product/effective_settings.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/item_values.h"

namespace kolvo::product {

using part::CutListEntry;
using part::FoldFrame;
using part::Frame3;
using part::PartGeometry;
using part::PlacedPart;
using part::TabSlotMate;
using part::Vec3;

namespace {

// Held only while the pointer below is copied or replaced, not while a builder runs, so a long
// assembly does not block other callers.
std::mutex service_lock;
std::shared_ptr<const AssemblyModelService> installed_service;

// Returns its own shared pointer, so the caller's builder stays alive even if another is installed
// in the middle of its run. Null means none is installed.
std::shared_ptr<const AssemblyModelService> assembly_service() {
  std::lock_guard lock(service_lock);
  return installed_service;
}

Result<double> scalar_number(definition::EvalScope& scope, const definition::Scalar& scalar) {
  KOLVO_TRY(definition::ExprValue value, definition::eval_scalar(scope, scalar));
  return definition::expect_number(value);
}

// In the order they are tried.
std::vector<const definition::Fold*> fold_list(const definition::FoldSpec& spec) {
  std::vector<const definition::Fold*> folds;
  if (const auto* one = std::get_if<definition::FoldSpec::One>(&spec.form)) {
    folds.push_back(&one->fold);
  } else {
    for (const definition::Fold& fold : std::get<definition::FoldSpec::Many>(spec.form).folds) folds.push_back(&fold);
  }
  return folds;
}

// By the first captured-bottom joint whose plate is the root.
const std::string* captured_bottom_of(const definition::Definition& definition, const std::string& root) {
  for (const auto& [name, joint] : definition.joints) {
    if (joint.name != "captured_bottom") continue;
    const definition::TomlValue* plate = joint.arg("plate");
    if (plate != nullptr && plate->is_string() && plate->as_string() == root) return &name;
  }
  return nullptr;
}

PlacedParts shared_parts(std::vector<PlacedPart> parts) {
  PlacedParts out;
  out.reserve(parts.size());
  for (PlacedPart& part : parts) out.push_back(std::make_shared<const PlacedPart>(std::move(part)));
  return out;
}

}  // namespace

void install_assembly_model_service(AssemblyModelService service) {
  std::shared_ptr<const AssemblyModelService> next;
  // An empty function is stored as a null pointer, so a single null test later covers both "never
  // installed" and "uninstalled".
  if (service) next = std::make_shared<const AssemblyModelService>(std::move(service));
  std::lock_guard lock(service_lock);
  installed_service = std::move(next);
}

bool assembly_model_service_installed() { return assembly_service() != nullptr; }

std::int32_t hardware_count(double count) {
  // NaN must go first: it fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(count)) return 0;
  // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The limits are checked before
  // the cast because converting an out-of-range double, infinity included, is undefined.
  const double rounded = std::floor(count + 0.5);
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(rounded);
}

// Unlike the other functions here, the scope is built from settings with the identity defaults
// filled in. Each entry's condition is evaluated first, so the count and texts of an unwanted
// entry are not evaluated and cannot fail the list; an error in a wanted one fails the whole list.
Result<FittingList> product_fitting(const DefinedProduct& product, const Settings& settings) {
  const definition::Definition& definition = product.definition();
  KOLVO_TRY(definition::EvalScope scope, product.scope(settings_with_identity_defaults(definition, settings)));
  FittingList list;
  for (const definition::HardwareDef& entry : definition.fitting.hardware) {
    KOLVO_TRY(bool wanted, definition::eval_condition(scope, entry.when));
    if (!wanted) continue;
    KOLVO_TRY(double count, scalar_number(scope, entry.count));
    const std::int32_t whole = hardware_count(count);
    // Tested after rounding, so a count of 0.4 drops the entry and 0.5 lists one. Negative counts
    // are dropped as well.
    if (whole <= 0) continue;
    KOLVO_TRY(std::string name, render_template(entry.name, scope));
    list.hardware.push_back(HardwareItem{std::move(name), whole});
  }
  for (const definition::FittingStepDef& step : definition.fitting.steps) {
    KOLVO_TRY(bool wanted, definition::eval_condition(scope, step.when));
    if (!wanted) continue;
    KOLVO_TRY(std::string text, render_template(step.text, scope));
    list.steps.push_back(std::move(text));
  }
  return list;
}

Result<std::optional<FoldFrame>> product_fold_frame(const DefinedProduct& product, const Settings& settings) {
  const definition::Definition& definition = product.definition();
  if (!definition.fold) {
    // A single piece lies as cut, face down, its top at its thickness.
    KOLVO_TRY(std::vector<CutListEntry> pieces, product.cut_pieces(settings));
    // Two different pieces, or one piece cut twice, have no single root to lay down, so the answer
    // is empty.
    if (pieces.size() != 1 || pieces.front().quantity != 1) return std::optional<FoldFrame>();
    const PartGeometry& piece = pieces.front().geometry;
    // The three directions are a half turn about x, not a mirror image: the first crossed with the
    // second gives the third.
    return std::optional<FoldFrame>(FoldFrame{piece.name, {}, Vec3{0, 0, piece.thickness}, Vec3{1, 0, 0},
                                              Vec3{0, -1, 0}, Vec3{0, 0, -1}});
  }
  KOLVO_TRY(definition::EvalScope scope, product.scope(settings));
  const definition::Fold* chosen = nullptr;
  // The first fold whose condition holds wins and later conditions are not evaluated, so the order
  // in the definition matters. If none holds the result is empty, not an error.
  for (const definition::Fold* fold : fold_list(*definition.fold)) {
    KOLVO_TRY(bool holds, definition::eval_condition(scope, fold->when));
    if (holds) {
      chosen = fold;
      break;
    }
  }
  if (chosen == nullptr) return std::optional<FoldFrame>();
  Frame3 frame;
  if (chosen->frame) {
    KOLVO_TRY(auto origin, read_frame_vector(*chosen->frame, scope, "origin"));
    KOLVO_TRY(auto u, read_frame_vector(*chosen->frame, scope, "u"));
    KOLVO_TRY(auto v, read_frame_vector(*chosen->frame, scope, "v"));
    KOLVO_TRY(auto w, read_frame_vector(*chosen->frame, scope, "w"));
    frame = Frame3{{origin[0], origin[1], origin[2]}, {u[0], u[1], u[2]}, {v[0], v[1], v[2]}, {w[0], w[1], w[2]}};
  } else {
    // Without a frame the root lies flat: on the floor height of the captured
    // bottom that holds it, standing upright when the fold says so, else with
    // its top face at z = 0.
    KOLVO_TRY(double t, scope.number("t"));
    // Tested before upright, so a root held by a captured bottom lies flat at the floor height
    // even if its fold is marked upright.
    if (const std::string* joint = captured_bottom_of(definition, chosen->root)) {
      KOLVO_TRY(double floor_z, scope.number(*joint + ".floor_z"));
      frame = Frame3{{0, 0, floor_z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    } else if (chosen->upright) {
      // The second axis points up and the third along -y, which keeps the frame right-handed.
      frame = Frame3{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    } else {
      // With t = 3 the origin is at z = -3, which puts the top face at 0.
      frame = Frame3{{0, 0, -t}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    }
  }
  return std::optional<FoldFrame>(part::with_drawn_in(part::fold_frame_from_points(chosen->root, frame), chosen->drawn_in));
}

Result<std::optional<PlacedParts>> product_assembly(const DefinedProduct& product, const Settings& settings,
                                                    const std::vector<std::shared_ptr<const Decal>>& decals) {
  // Fetched before anything is evaluated, so a missing builder is reported first. The pointer is
  // kept until the end of the call.
  const std::shared_ptr<const AssemblyModelService> service = assembly_service();
  if (!service) return not_installed("the assembled model");
  KOLVO_TRY(std::optional<FoldFrame> fold, product.fold_frame(settings));
  if (!fold) return std::optional<PlacedParts>();
  KOLVO_TRY(std::vector<CutListEntry> pieces, product.cut_pieces(settings));
  // The readouts only fill the decals' fields: an item whose readouts fail is
  // still assembled, its fields left as written. The scope's own failures
  // have surfaced with the cut pieces above.
  mark::TemplateOverrides fields;
  if (!decals.empty()) {
    Result<std::vector<ReadoutRow>> rows = product.readouts(settings);
    if (rows) {
      for (ReadoutRow& row : *rows) fields.emplace_back(std::move(row.label), std::move(row.text));
    } else {
      log::warn("kolvo::product::assembly",
                std::string(product.id()) + ": readouts for the decals failed: " + rows.error().message);
    }
  }
  std::vector<Decal> filled;
  filled.reserve(decals.size());
  for (const std::shared_ptr<const Decal>& decal : decals) {
    std::string text = mark::render_mark_template(decal->payload, fields, settings);
    // The caller's decals are shared and stay untouched; one whose text changes is replaced by a
    // copy with the new payload.
    filled.push_back(text == decal->payload ? *decal : decal->with_payload(text));
  }
  if (!filled.empty()) {
    // The decals go onto the flat pieces before the build, so the builder receives pieces that
    // already carry them.
    KOLVO_TRY(pieces, apply_decals(pieces, filled, curve_fit_settings(settings)));
  }
  KOLVO_TRY(std::vector<TabSlotMate> mates, product.tab_slot_mates(settings));
  KOLVO_TRY(std::vector<PlacedPart> built, (*service)(pieces, mates, *fold));
  return std::optional<PlacedParts>(shared_parts(part::clone_placed_parts(built)));
}

Result<std::optional<PlacedParts>> product_linked_assembly(const DefinedProduct& product, const Settings& settings) {
  const definition::Definition& definition = product.definition();
  if (!definition.linked) return std::optional<PlacedParts>();
  const definition::Linked& linked = *definition.linked;
  Settings copy_settings = settings;
  // Only the repeated assembly uses these changed settings. The spacing, the clip condition and
  // the clip part below are evaluated with the original ones.
  for (const auto& [key, text] : linked.without) copy_settings = settings_with_text(copy_settings, key, text);
  KOLVO_TRY(std::optional<PlacedParts> assembled, product.assembly(copy_settings));
  if (!assembled) return std::optional<PlacedParts>();
  KOLVO_TRY(definition::EvalScope scope, product.scope(settings));
  KOLVO_TRY(double beside, scalar_number(scope, linked.beside));
  // Reached only when the product has an assembly; without one the answer is empty even for zero
  // copies.
  if (linked.copies == 0) return fail("a stack needs at least one copy, not 0");
  std::vector<PlacedPart> one;
  one.reserve(assembled->size());
  for (const auto& part : *assembled) one.push_back(*part);
  std::vector<PlacedPart> parts;
  parts.reserve(one.size() * linked.copies + 2);
  for (std::uint64_t i = 0; i < linked.copies; ++i) {
    // Copy i moves by i times the spacing along x: with a spacing of 120, three copies stand at 0,
    // 120 and 240.
    const Frame3 shift{{static_cast<double>(i) * beside, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (PlacedPart& moved : part::transform_placed_parts(one, shift)) {
      // Keeps names distinct between copies: a part "left" becomes "0/left" and "1/left". A single
      // copy keeps its plain names.
      if (linked.copies > 1) moved.name = std::to_string(i) + "/" + moved.name;
      parts.push_back(std::move(moved));
    }
  }
  if (linked.clips) {
    const definition::LinkedClips& clips = *linked.clips;
    KOLVO_TRY(bool wanted, definition::eval_condition(scope, clips.when));
    if (wanted) {
      KOLVO_TRY(PartGeometry clip, build_part(scope, clips.part, settings));
      // An unknown frames name is an error only when the clips are wanted.
      if (clips.frames != "bin_clip_frames") return fail("no clip frames " + clips.frames);
      KOLVO_TRY(auto frames, bin_clip_frames(scope));
      const Frame3 clip_frames[2] = {frames.first, frames.second};
      // There are two frames, so role k goes with frame k and roles after the second are ignored.
      // The clips are added once for the whole row, not per copy.
      for (std::size_t k = 0; k < clips.roles.size() && k < 2; ++k) {
        parts.push_back(PlacedPart::make(clips.roles[k], clip, clip_frames[k]));
      }
    }
  }
  return std::optional<PlacedParts>(shared_parts(std::move(parts)));
}

Result<std::optional<Frame3>> product_stacking_frame(const DefinedProduct& product, const Settings& settings) {
  const definition::Definition& definition = product.definition();
  if (!definition.stacking) return std::optional<Frame3>();
  KOLVO_TRY(definition::EvalScope scope, product.scope(settings));
  const auto at_height = [](double z) { return std::optional<Frame3>(Frame3{{0, 0, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); };
  // A height given in the definition takes precedence, and the walls are then not looked at.
  if (definition.stacking->at) {
    KOLVO_TRY(double z, scalar_number(scope, *definition.stacking->at));
    return at_height(z);
  }
  // The next copy sits on the crown of the walls, its indent over the crown.
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  for (const std::string& side : sides) {
    if (side.empty()) continue;
    KOLVO_TRY(std::vector<definition::SpecTable> crowns, part_features_of_kind(scope, side, "crown"));
    KOLVO_TRY(std::vector<definition::SpecTable> indents, part_features_of_kind(scope, side, "crown_indent"));
    // A side counts only if it has both a crown and an indent; the first such side sets the
    // height, using the first feature of each kind.
    if (crowns.empty() || indents.empty()) continue;
    KOLVO_TRY(double width, definition::spec_table_require_number(scope, crowns.front(), "width"));
    KOLVO_TRY(double height, definition::spec_table_require_number(scope, crowns.front(), "height"));
    KOLVO_TRY(double fit, definition::spec_table_require_number(scope, indents.front(), "fit"));
    KOLVO_TRY(ArcRise arc, arc_from_half_and_height(width / 2, height, fit));
    KOLVO_TRY(double walls_height, scope.number("walls.height"));
    // For example, fit 1, height 10, walls 80 and a rise of 12 give 1 + (10 + 80 - 12) = 79.
    return at_height(fit + (height + walls_height - arc.rise));
  }
  // An error, not an empty result, because the definition does ask for stacking.
  return fail("nothing to stack on: no wall carries a crown");
}

}  // namespace kolvo::product
