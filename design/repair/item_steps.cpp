// The trial build of an item with the repairs that make it build, then its
// decals and mounts tried on the parts those values make.
#include "design/repair/item_steps.h"

#include <algorithm>
#include <exception>
#include <span>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "base/unicode.h"
#include "design/repair/item_parts_probe.h"
#include "design/repair/trial_repairs.h"
#include "design/repair/unknown_params.h"
#include "design/repair/value_text.h"

namespace kolvo::design::repair {
namespace {

constexpr double kDefaultThickness = 5.0;
constexpr double kDefaultTool = 3.175;

// A probe step that throws gives its reason like one that fails.
template <class Step>
Status probe_step(Step&& step) {
  try {
    return step();
  } catch (const std::exception& thrown) {
    return fail(thrown.what());
  } catch (...) {
    return fail("the item's parts failed with an exception of unknown type");
  }
}

// The first of the decal's texts that is not UTF-8, by its name, or none: such
// a text can be neither drawn nor answered, so the decal is kept aside.
std::optional<std::string_view> broken_text(const document::Decal& decal) {
  const std::pair<std::string_view, const std::string*> texts[] = {
      {"kind", &decal.kind},   {"part", &decal.part},         {"payload", &decal.payload},
      {"font", &decal.font},   {"block", &decal.block},       {"qr_level", &decal.qr_level},
      {"qr_encoding", &decal.qr_encoding}};
  for (const auto& [name, text] : texts) {
    if (!unicode::is_valid_utf8(*text)) return name;
  }
  return std::nullopt;
}

// Decals checked side by side at a time: each one's art stays in its memo
// between its look and its drawing (a window of the largest codes, a few
// hundred kilobytes each, is well within the code memo's 64 MB), and a
// design past its budget draws none of the decals its charge refuses. A
// window is two calls on the workers, each starting its threads afresh, and
// on many processors starting and ending them costs more than the decals:
// with 64 a window, an open of 2,000 texts on 13 processors started 500
// threads and cost 1.8 times its processor time on one; with 256, 125 and 1.55.
constexpr std::size_t kDecalWindow = 256;

// What one decal shows before the open's budget is charged: a reason it
// cannot be drawn that needs no drawing, or the raster image it decodes and
// its edges as rendered (which leaves its art in the memo for the drawing).
// A decal that decodes an image has its edges counted only once the image is
// charged, in saved order: an image past the budget is never decoded.
struct DecalLook {
  std::optional<std::string> problem;
  ItemParts::DecalImage image;
  std::optional<Result<std::size_t>> segments;  // none: counted after the image's charge
};

Result<std::size_t> counted_segments(const ItemParts& parts, const product::Product& product, const document::Decal& decal,
                                     const mark_base::Settings& settings) {
  Result<std::size_t> segments = std::size_t{0};
  Status counted = probe_step([&]() -> Status {
    segments = parts.decal_segments(decal, product, settings);
    return ok();
  });
  if (!counted) return fail(counted.error());
  return segments;
}

DecalLook look_at_decal(const ItemParts& parts, const std::vector<std::string>& names, const product::Product& product,
                        const document::Decal& decal, const mark_base::Settings& settings, bool charged) {
  DecalLook look;
  if (std::optional<std::string_view> broken = broken_text(decal)) {
    look.problem = "its " + std::string(*broken) + " is not UTF-8 text";
  } else if (std::find(names.begin(), names.end(), decal.part) == names.end()) {
    look.problem = std::string(product.id()) + " has no part '" + decal.part + "'";
  } else if (charged) {
    // Counted before the art is fitted, so a design of many large artworks
    // stops at its budget instead of drawing them all.
    Status looked = probe_step([&]() -> Status {
      look.image = parts.decal_image(decal, product, settings);
      return ok();
    });
    if (!looked) {
      look.problem = looked.error().message;
    } else if (look.image.pixels == 0) {
      look.segments = counted_segments(parts, product, decal, settings);
    }
  }
  return look;
}

// The decal's charge on the open's budget, in saved order: the reason it is
// refused, or none.
std::optional<std::string> charge_decal(DecalLook& look, const ItemParts& parts, const product::Product& product,
                                        const document::Decal& decal, const mark_base::Settings& settings,
                                        store::OpenBudget* counts) {
  if (look.problem || counts == nullptr) return look.problem;
  if (look.image.pixels > 0) {
    Status decoded = counts->take_decal_image(look.image.image, look.image.pixels);
    if (!decoded) return decoded.error().message;
  }
  if (!look.segments) look.segments = counted_segments(parts, product, decal, settings);
  if (!*look.segments) return look.segments->error().message;
  Status charged = counts->take_decal_segments(**look.segments);
  if (!charged) return charged.error().message;
  return std::nullopt;
}

// The reason each decal cannot be drawn, or none, in saved order. The decals
// of an item are looked at and drawn side by side on the program's workers,
// a window at a time, and charged to the budget in saved order between the
// two, so that what passes is what a check of the decals in turn passes.
std::vector<std::optional<std::string>> decal_problems(ItemParts& parts, const std::vector<std::string>& names,
                                                       const product::Product& product,
                                                       const std::vector<document::Decal>& decals,
                                                       const mark_base::Settings& settings, store::OpenBudget* counts) {
  std::vector<std::optional<std::string>> problems(decals.size());
  std::vector<std::size_t> places(decals.size());
  for (std::size_t at = 0; at < places.size(); ++at) places[at] = at;
  const auto side_by_side = [&](std::span<std::size_t> which, auto&& each) {
    Result<std::vector<bool>> ran = parallel_map(which, 0, [&](std::size_t& at) {
      if (current_token_cancelled()) return false;
      each(at);
      return true;
    });
    // A throw past the steps' own guards: the decals it reached are kept aside.
    if (!ran) {
      for (std::size_t at : which) {
        if (!problems[at]) problems[at] = ran.error().message;
      }
    }
  };
  for (std::size_t first = 0; first < decals.size(); first += kDecalWindow) {
    if (current_token_cancelled()) break;
    const std::span<std::size_t> window(places.data() + first, std::min(kDecalWindow, decals.size() - first));
    std::vector<DecalLook> looks(window.size());
    side_by_side(window, [&](std::size_t at) {
      looks[at - first] = look_at_decal(parts, names, product, decals[at], settings, counts != nullptr);
    });
    std::vector<std::size_t> drawn;
    for (std::size_t at : window) {
      if (problems[at]) continue;
      problems[at] = charge_decal(looks[at - first], parts, product, decals[at], settings, counts);
      if (!problems[at]) drawn.push_back(at);
    }
    side_by_side(std::span<std::size_t>(drawn), [&](std::size_t at) {
      Status done = probe_step([&] { return parts.draw_decal(decals[at], product, settings); });
      if (!done) problems[at] = done.error().message;
    });
  }
  return problems;
}

void check_decals(ItemRepairContext& context, const TrialContext& trial, const JobItem& item,
                  const document::CutListItem& saved, ItemMarks& marks) {
  if (saved.decals.empty()) return;
  Result<std::unique_ptr<ItemParts>> parts = assemble_item_parts(item, trial.stock);
  if (!parts || !*parts) {
    marks.decals = saved.decals;
    return;
  }
  const std::vector<std::string> names = (*parts)->part_names();
  const mark_base::Settings settings = mark_base::merge_settings(trial.stock, item.params);
  const std::vector<std::optional<std::string>> problems =
      decal_problems(**parts, names, *trial.product, saved.decals, settings, context.counts);
  for (std::size_t at = 0; at < saved.decals.size(); ++at) {
    const document::Decal& decal = saved.decals[at];
    // A stopped open is abandoned whole (its caller checks the token), so
    // what is left undrawn here is never saved as kept aside.
    if (current_token_cancelled() || !problems[at]) {
      marks.decals.push_back(decal);
      continue;
    }
    // Named lossily: the kind or the part may be the text that is not UTF-8.
    store::push_repair_issue(context.report, IssueKind::INVALID_DECAL, context.position,
                             unicode::lossy_utf8(decal.part),
                             "the " + unicode::lossy_utf8(decal.kind) + " decal cannot be drawn: " + *problems[at] +
                                 "; kept aside");
    marks.kept_decals.push_back(decal);
    marks.kept_decal_places.push_back(at);
  }
}

// What a passed decal reads and an earlier step moved to the retained set
// comes back among the values.
void give_back_decal_reads(ItemRepairContext& context, const product::Product& product,
                           const std::set<std::string>& reads, document::ParamSet& values) {
  const std::set<std::string> keys = product_param_keys(product);
  for (const std::string& name : reads) {
    if (keys.contains(name) || values.contains(name)) continue;
    if (const document::ParamValue* kept = context.retained.find(name)) {
      values.insert_or_assign(name, *kept);
      context.retained = without_key(context.retained, name);
    }
  }
}

double number_or(const mark_base::Settings& settings, std::string_view key, double fallback) {
  settings.note_read(key);
  const document::ParamValue* value = settings.find(key);
  return value != nullptr && value->number_if() != nullptr ? *value->number_if() : fallback;
}

void check_mounts(ItemRepairContext& context, const TrialContext& trial, const JobItem& item,
                  const document::CutListItem& saved, ItemMarks& marks) {
  if (saved.mounts.empty()) return;
  Result<std::unique_ptr<ItemParts>> parts = assemble_item_parts(item, trial.stock);
  if (!parts || !*parts) {
    marks.mounts = saved.mounts;
    return;
  }
  const mark_base::Settings settings = mark_base::merge_settings(trial.stock, item.params);
  const double thickness = number_or(settings, "T", kDefaultThickness);
  const double tool = number_or(settings, "TOOL", kDefaultTool);
  for (const document::Mount& mount : saved.mounts) {
    Status cut = probe_step([&] { return (*parts)->cut_mount(mount, thickness, tool); });
    if (cut) {
      marks.mounts.push_back(mount);
      continue;
    }
    store::push_repair_issue(context.report, IssueKind::INVALID_MOUNT, context.position, mount.part,
                             "the mount cannot be cut: " + cut.error().message + "; kept aside");
    marks.kept_mounts.push_back(mount);
  }
}

}  // namespace

std::optional<document::ParamSet> values_that_build(ItemRepairContext& context, const TrialContext& trial,
                                          const document::ParamSet& values) {
  std::optional<std::string> failure = trial_build(trial, values);
  std::optional<document::ParamSet> building;
  if (!failure) {
    building = values;
  } else {
    for (TrialRepair repair : trial_repairs()) {
      building = repair(trial, values, *failure, context.report, context.position);
      if (building) break;
    }
  }
  if (!building) {
    store::push_repair_issue(context.report, IssueKind::INVALID_ITEM, std::nullopt, trial.product->id(),
                             *failure + "; not valid even at its defaults on this stock; the item is kept aside");
    return std::nullopt;
  }
  for (const auto& [key, value] : values) {
    const document::ParamValue* kept = building->find(key);
    if (kept == nullptr || value_tree_ne(*kept, value)) retain(context.retained, key, value);
  }
  return building;
}

std::optional<ItemMarks> check_decals_and_mounts(ItemRepairContext& context, const TrialContext& trial,
                                                 const document::CutListItem& saved, std::uint32_t quantity, document::ParamSet& values) {
  Result<JobItem> built = new_design_item(trial.product, quantity, values);
  if (!built) return std::nullopt;
  ItemMarks marks;
  check_decals(context, trial, *built, saved, marks);
  const std::set<std::string> reads = decal_read_names(marks.decals);
  give_back_decal_reads(context, *trial.product, reads, values);
  sweep_unknown_params(context, *trial.product, values, reads, "only a decal kept aside reads it");
  Result<JobItem> rebuilt = new_design_item(trial.product, quantity, values);
  if (!rebuilt) return std::nullopt;
  check_mounts(context, trial, *rebuilt, saved, marks);
  return marks;
}

}  // namespace kolvo::design::repair
