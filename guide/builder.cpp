/*
 * Chooses between two ways of making an item's guide and fills in what both have in common. When
 * view parts exist, the planned route gathers poses, layouts and the assembled view, turns the
 * plan into sections, and numbers the fitting steps on from the plan's. Otherwise, fitting texts
 * or hardware alone give a single section of plain steps beside a table of cut and printed parts.
 * Both routes check the extra steps before building on them and end in the same finishing pass,
 * which needs the parts table already filled. An error in the planned route is returned as it is
 * and does not lead to the fitting route.
 */
#include "guide/builder.h"

#include <algorithm>

#include "assembly/guide_view_parts.h"
#include "base/unicode.h"
#include "guide/exploded_poses.h"
#include "guide/placement.h"
#include "guide/plan.h"
#include "guide/sequence_pages.h"
#include "mark_base/maker_identity.h"
#include "product/printed_models.h"

namespace kolvo::guide {
namespace {

// Keeps the fitting's order and does not merge equal names; a count of 0 or below is listed as 1.
std::vector<GuideHardware> hardware_of(const product::FittingList& fitting) {
  std::vector<GuideHardware> out;
  for (const product::HardwareItem& item : fitting.hardware) {
    out.push_back(GuideHardware{item.name, static_cast<std::uint32_t>(std::max(item.count, 1))});
  }
  return out;
}

Error no_thing(const product::Product& product, std::string_view what) {
  return Error(std::string(product.id()) + ": no " + std::string(what));
}

GuideStep plain_step(std::string text, std::uint64_t number) {
  return GuideStep{{GuideLine{std::move(text), GuideLineKind::Plain}}, {}, number};
}

// Runs last in both routes, because it looks panels up by the keys of parts already in the
// document. It overwrites panel, item line and notes, so values set earlier in those fields are
// lost.
Status finish(GuideDocument& doc, const GuideContext& context, const product::Settings& settings) {
  std::vector<std::string> uncut_notes;
  for (GuidePart& part : doc.parts) {
    part.panel.reset();
    // The first entry with the part's key wins; later duplicates are ignored.
    for (const auto& [key, panel] : context.part_panels) {
      if (key == part.key) {
        part.panel = panel;
        break;
      }
    }
    for (const auto& [key, why] : context.uncut_parts) {
      // A panel label takes precedence: a part listed both with a panel and as uncut keeps its
      // label and gets no note.
      if (key != part.key || part.panel) continue;
      part.panel = "not cut";
      uncut_notes.push_back("The " + part.name + " is not cut: " + why +
                            ". Cut it from a board it fits before the steps that use it.");
      break;
    }
  }
  doc.logo = context.logo;
  doc.footer = guide_footer(context, settings);
  doc.copies = std::max<std::uint32_t>(context.copies, 1);
  doc.item_line.reset();
  // With the label "Item 2" and 3 copies this reads "Item 2 ×3"; 0 copies were raised to 1 above.
  if (!context.item_label.empty()) doc.item_line = context.item_label + " \u00d7" + std::to_string(doc.copies);
  doc.notes.reset();
  if (context.notes) {
    std::string notes(unicode::trim_white_space(*context.notes));
    if (!notes.empty()) doc.notes = std::move(notes);
  }
  // Uncut notes follow the caller's own, one to a line, in parts-table order. If the caller's
  // notes were blank, the first of them starts the text.
  for (const std::string& note : uncut_notes) doc.notes = doc.notes ? *doc.notes + "\n" + note : note;
  return {};
}

Result<GuideDocument> planned_guide(const product::Product& product, const product::Settings& settings,
                                    const GuideContext& context, const product::FittingList& fitting,
                                    const std::vector<PlacedPart>& view_parts) {
  GuideAssembly assembly;
  KOLVO_TRY(assembly.poses, build_exploded_poses(product, settings, view_parts));
  KOLVO_TRY(assembly.laid_out, lay_out_parts_as_cut(product, settings, view_parts));
  KOLVO_TRY(assembly.assembled, assembled_view_placement(product, settings, context.decals));
  if (!assembly.assembled) return fail(no_thing(product, "assembled view"));
  KOLVO_TRY(const bool single, is_single_piece(product, settings));
  assembly.view_direction = single ? 2 : 0;
  KOLVO_TRY(std::optional<GuideAssemblyPlan> plan, guide_assembly_plan(product, settings));
  if (!plan) return fail(no_thing(product, "sequence"));
  // The range is that of the plan's steps alone. With 5 planned and 2 fitting steps, an extra step
  // after step 6 is refused, although the finished guide may have a step 6.
  KOLVO_TRY_STATUS(check_extra_steps(context.extra_steps, plan->steps.size()));
  SequenceInput input = prepare_sequence_input(product, settings, std::move(assembly), plan->steps);
  for (const auto& [key, why] : context.uncut_parts) input.naming.uncut.insert(key);
  // The plan ends here, so the input must not refer to anything inside it from now on.
  plan.reset();
  input.extra_steps = context.extra_steps;
  KOLVO_TRY(GuideDocument doc, build_sequence_document(std::move(input)));
  doc.hardware = hardware_of(fitting);
  // The highest number is sought over all sections, so fitting steps never repeat one: after a
  // highest of 7 they become 8, 9 and so on.
  std::uint64_t highest = 0;
  for (const GuideSection& section : doc.sections) {
    for (const GuideStep& step : section.steps) highest = std::max(highest, step.number);
  }
  // The loop below appends to the last section, which must therefore exist.
  if (!fitting.steps.empty() && doc.sections.empty()) doc.sections.emplace_back();
  for (std::size_t k = 0; k < fitting.steps.size(); ++k) {
    doc.sections.back().steps.push_back(plain_step(fitting.steps[k], highest + k + 1));
  }
  KOLVO_TRY_STATUS(finish(doc, context, settings));
  return doc;
}

Result<GuideDocument> fitting_guide(const product::Product& product, const product::Settings& settings,
                                    const GuideContext& context, const product::FittingList& fitting) {
  KOLVO_TRY_STATUS(check_extra_steps(context.extra_steps, fitting.steps.size()));
  GuideDocument doc;
  doc.product_name = product.title();
  doc.title_lead = "Fitting the";
  KOLVO_TRY(std::optional<std::vector<PlacedPart>> assembled,
            assembled_view_placement(product, settings, context.decals));
  // Here a missing assembled view only leaves the picture out, whereas the planned route fails
  // without one.
  if (assembled) {
    KOLVO_TRY(const bool single, is_single_piece(product, settings));
    doc.assembled_view = GuideView{GuideViewKind::Assembled, 0, "assembled.png", "The " + doc.product_name, {}};
    doc.assembly.assembled = std::move(assembled);
    doc.assembly.view_direction = single ? 2 : 0;
  }
  GuideSection section;
  std::uint64_t number = 0;
  // Extra steps draw on the same counter as the fitting steps, while their `after` counts fitting
  // steps only. With two fitting steps, one extra before the first and one after step 1, the
  // numbers run: extra 1, fitting 2, extra 3, fitting 4.
  auto extras = [&](ExtraStepPlace place, std::uint64_t after) {
    for (const GuideExtraStep& extra : context.extra_steps) {
      if (extra.place == place && (place != ExtraStepPlace::AfterStep || extra.after == after)) {
        section.steps.push_back(plain_step(extra.text, ++number));
      }
    }
  };
  extras(ExtraStepPlace::BeforeFirst, 0);
  for (std::size_t k = 0; k < fitting.steps.size(); ++k) {
    section.steps.push_back(plain_step(fitting.steps[k], ++number));
    extras(ExtraStepPlace::AfterStep, k + 1);
  }
  extras(ExtraStepPlace::AfterLast, 0);
  {
    KOLVO_TRY(const std::vector<part::CutListEntry> pieces, product.cut_pieces(settings));
    // All names are collected first, since each shown name is worked out against the whole list.
    std::vector<std::string> names;
    for (const part::CutListEntry& entry : pieces) names.push_back(entry.geometry.name);
    for (const part::CutListEntry& entry : pieces) {
      doc.parts.push_back(GuidePart{part::shown_part_name_among(entry.geometry.name, names), entry.geometry.name,
                                    std::nullopt, std::nullopt, entry.quantity});
    }
    KOLVO_TRY(const std::vector<std::shared_ptr<const product::PrintedModel>> printed,
              product.printed_models(settings));
    for (const auto& model : printed) {
      if (!model) continue;
      doc.parts.push_back(
          GuidePart{part::shown_part_name(model->name) + " (printed)", "", std::nullopt, std::nullopt, model->count});
    }
  }
  doc.numbered_parts = false;
  doc.hardware = hardware_of(fitting);
  // The section is moved away here, so the lambda above, which holds it by reference, must not be
  // called after this.
  doc.sections.push_back(std::move(section));
  KOLVO_TRY_STATUS(finish(doc, context, settings));
  return doc;
}

}  // namespace

Status check_extra_steps(std::span<const GuideExtraStep> extra_steps, std::uint64_t count) {
  for (const GuideExtraStep& extra : extra_steps) {
    if (extra.place != ExtraStepPlace::AfterStep) continue;
    // Steps count from 1, so with a count of 0 every AfterStep entry is refused.
    if (extra.after == 0 || extra.after > count) {
      return fail("an extra step after step " + std::to_string(extra.after) + ": the product has steps 1 to " +
                  std::to_string(count));
    }
  }
  return {};
}

std::optional<std::string> guide_footer(const GuideContext& context, const product::Settings& settings) {
  std::optional<std::string> order;
  if (std::string label(unicode::trim_white_space(context.order_label)); !label.empty()) order = "Order " + label;
  std::optional<std::string> maker;
  // A footer text that is present but blank drops the maker altogether; the identity from the
  // settings is used only when no text was given.
  if (context.footer_text) {
    if (std::string text(unicode::trim_white_space(*context.footer_text)); !text.empty()) maker = std::move(text);
  } else {
    const mark_base::MakerIdentity identity = mark_base::maker_identity(settings);
    if (identity.name != mark_base::kDefaultMakerName || identity.web_address != mark_base::kDefaultMakerAddress) {
      maker = identity.name + " \u00b7 " + identity.web_address;
    }
  }
  if (order && maker) return *order + " \u00b7 " + *maker;
  if (order) return order;
  return maker;
}

Result<std::optional<GuideDocument>> build_guide_document(const product::Product& product,
                                                          const product::Settings& settings,
                                                          const GuideContext& context) {
  KOLVO_TRY(const product::FittingList fitting, product.fitting(settings));
  // The poses and the parts as cut are drawn from one build of the item's
  // copies, and share its pieces.
  KOLVO_TRY(const std::optional<std::vector<PlacedPart>> view_parts, assembly::guide_view_parts(product, settings));
  if (view_parts) {
    KOLVO_TRY(GuideDocument doc, planned_guide(product, settings, context, fitting, *view_parts));
    return std::optional(std::move(doc));
  }
  // Having no guide is a success with an empty value, not an error; extra steps in the context are
  // then neither checked nor shown.
  if (fitting.hardware.empty() && fitting.steps.empty()) return std::optional<GuideDocument>();
  KOLVO_TRY(GuideDocument doc, fitting_guide(product, settings, context, fitting));
  return std::optional(std::move(doc));
}

}  // namespace kolvo::guide
