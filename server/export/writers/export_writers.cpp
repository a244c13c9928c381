#include "server/export/writers/export_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>

#include "assembly/solids/item_step.h"
#include "assembly/solids/solid_store.h"
#include "base/float_text.h"
#include "base/parallel_map.h"
#include "design/item_check.h"
#include "document/settings/settings_schema.h"
#include "document/settings/settings_validation.h"
#include "formats/step_model.h"
#include "guide/builder.h"
#include "guide/compose.h"
#include "guide/install/install_pages.h"
#include "guide/install/panel_run.h"
#include "guide/page_views.h"
#include "mark_base/settings.h"
#include "part/piece_name.h"
#include "part/placed_part.h"
#include "product/printed_models.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/export/panels/export_snapshot.h"
#include "server/export/panels/panel_export.h"

namespace kolvo::server {

namespace {

// What the writers read of the design: the bodies (an item whose build failed
// counts as disabled) and each item's stock settings, copied at once.
struct DesignCopy {
  std::vector<design::JobItem> items;
  std::vector<mark_base::Settings> stock_settings;  // one per item: its stock's
};

DesignCopy copy_design(DesignSession& session) {
  std::lock_guard lock(session.mutex);
  const DesignState& state = session.state;
  return DesignCopy{clone_items_for_rebuild(state.unbuildable_items, state.items), item_stock_params(state)};
}

std::string product_id_of(const design::JobItem& item) {
  return item.product ? std::string(item.product->id()) : std::string();
}

std::vector<std::shared_ptr<const product::Decal>> shared_decals(const design::JobItem& item) {
  std::vector<std::shared_ptr<const product::Decal>> decals;
  decals.reserve(item.decals.size());
  for (const product::Decal& decal : item.decals) decals.push_back(std::make_shared<const product::Decal>(decal));
  return decals;
}

// The middle of two values without overflow.
double middle(double a, double b) {
  constexpr double kHalfMax = std::numeric_limits<double>::max() / 2;
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
  return a / 2 + b / 2;
}

// Each part pushed away from the model's centre by its reach.
std::vector<part::PlacedPart> exploded_parts(const std::vector<part::PlacedPart>& parts) {
  part::Vec3 low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
  part::Vec3 high{-low[0], -low[1], -low[2]};
  for (const part::PlacedPart& part : parts) {
    const part::Bounds3 box = part::placed_part_bounds_3d(part);
    for (int k = 0; k < 3; ++k) {
      if (!std::isnan(box.min[k])) low[k] = std::min(low[k], box.min[k]);
      if (!std::isnan(box.max[k])) high[k] = std::max(high[k], box.max[k]);
    }
  }
  part::Vec3 centre{};
  double diagonal = 0;
  for (int k = 0; k < 3; ++k) {
    if (low[k] > high[k]) low[k] = high[k] = 0;  // nothing but NaN on this axis
    centre[k] = middle(low[k], high[k]);
    diagonal += (high[k] - low[k]) * (high[k] - low[k]);
  }
  const double reach = std::sqrt(diagonal) / 2;
  std::vector<part::PlacedPart> moved = parts;
  for (part::PlacedPart& part : moved) {
    const part::Frame3& f = part.frame;
    const geometry::Rect& box = part.part->outline.bounds();
    const double u = middle(box.min_x, box.max_x);
    const double v = middle(box.min_y, box.max_y);
    const double t = part.part->thickness / 2;
    part::Vec3 d{};
    double length = 0;
    for (int k = 0; k < 3; ++k) {
      d[k] = f.origin[k] + u * f.u[k] + v * f.v[k] + t * f.w[k] - centre[k];
      length += d[k] * d[k];
    }
    length = std::sqrt(length);
    if (!(length >= 1e-9)) continue;
    for (int k = 0; k < 3; ++k) part.frame.origin[k] += reach / length * d[k];
  }
  return moved;
}

// A taker that keeps every file, for the writers' list forms.
std::function<bool(BundleFile&&)> collect_into(std::vector<BundleFile>& files) {
  return [&files](BundleFile&& file) {
    files.push_back(std::move(file));
    return true;
  };
}

// Every copy of a qualifying pegboard item, grouped by order.
struct OrderGroup {
  std::string order;
  std::vector<guide::RunMember> members;
  std::uint64_t copies = 0;  // may exceed what `members` holds once past the bound
  bool exported = false;
};

}  // namespace

std::string printed_part_file_name(std::uint64_t n, std::string_view product_id, std::string_view part,
                                   std::uint32_t quantity, std::uint32_t count) {
  const std::uint64_t copies = std::uint64_t{quantity} * std::uint64_t{count};
  return item_file_stem(n, product_id) + "-" + std::string(part) + "-x" + std::to_string(copies) + ".step";
}

EditResult<std::vector<BundleFile>> export_printed_parts(DesignSession& session) {
  std::vector<BundleFile> files;
  KOLVO_TRY_STATUS(export_printed_parts(session, collect_into(files)));
  return files;
}

EditResult<void> export_printed_parts(DesignSession& session, const std::function<bool(BundleFile&&)>& take) {
  const DesignCopy copy = copy_design(session);
  for (std::size_t i = 0; i < copy.items.size(); ++i) {
    const design::JobItem& item = copy.items[i];
    if (!item.enabled || item.product == nullptr) continue;
    const mark_base::Settings settings = design::order_settings(copy.stock_settings[i], item.params, item.order);
    auto models = item.product->printed_models(settings);
    if (!models) return fail(invalid_from(models.error()));
    for (const std::shared_ptr<const product::PrintedModel>& model : *models) {
      if (model == nullptr) continue;
      BundleFile file{printed_part_file_name(i + 1, product_id_of(item), model->name, item.quantity, model->count),
                      {}};
      if (model->step_text) {
        file.content = *model->step_text;
      } else {
        std::vector<formats::Solid> solids;
        for (const auto* list : {&model->bodies, &model->accents})
          for (const product::ModelBody& body : *list) {
            solids.push_back(body.solid);
            if (body.colour) solids.back().colour = body.colour;
          }
        auto step_model = formats::StepModel::create(model->name, std::move(solids));
        if (!step_model) return fail(EditFailure::invalid(assembly::solid_error_message(step_model.error())));
        auto text = step_model->to_step();
        if (!text) return fail(EditFailure::invalid(assembly::solid_error_message(text.error())));
        file.content = std::move(*text);
      }
      if (!take(std::move(file))) return {};
    }
  }
  return {};
}

EditResult<std::vector<BundleFile>> export_item_models(DesignSession& session) {
  std::vector<BundleFile> files;
  KOLVO_TRY_STATUS(export_item_models(session, collect_into(files)));
  return files;
}

EditResult<void> export_item_models(DesignSession& session, const std::function<bool(BundleFile&&)>& take) {
  const DesignCopy copy = copy_design(session);
  // The items' assemblies are independent, so they are built side by side
  // and handed on in item order as each is made, a few ahead of the one whose
  // models are being written; the first failure in item order is the
  // writer's.
  using Assembled = std::optional<std::pair<std::string, std::vector<part::PlacedPart>>>;
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < copy.items.size(); ++i)
    if (copy.items[i].enabled && copy.items[i].product != nullptr) places.push_back(i);
  // The models' faceted parts are extruded once for each item's two models,
  // and kept a while for the items after. The store is the models' own, not
  // the guides': most parts are written as extrusions, and the guides'
  // meshes (a large rack's are tens of megabytes) would only be held.
  assembly::SolidStore solids(assembly::kSharedMeshBytes);
  std::optional<EditFailure> failed;
  const auto write_models = [&](EditResult<Assembled>&& one) {
    if (!one) {
      failed = std::move(one.error());
      return false;
    }
    if (!*one) return true;
    const auto& [stem, parts] = **one;
    assembly::SolidStore item_solids(&solids);
    auto whole = assembly::write_step_model(stem, parts, &item_solids);
    if (!whole) {
      failed = invalid_from(whole.error());
      return false;
    }
    if (!take({stem + ".step", std::move(*whole)})) return false;
    auto apart = assembly::write_step_model(stem + "-exploded", exploded_parts(parts), &item_solids);
    if (!apart) {
      failed = invalid_from(apart.error());
      return false;
    }
    return take({stem + "-exploded.step", std::move(*apart)});
  };
  // Each assembly waits for the models before it to be written: one ahead of
  // each thread.
  const std::size_t ahead = std::min<std::size_t>(processor_count(), places.size());
  auto made = parallel_map_in_order(
      std::span<std::size_t>(places), 0, ahead,
      [&copy](std::size_t& i) -> EditResult<Assembled> {
        const design::JobItem& item = copy.items[i];
        const mark_base::Settings settings = mark_base::merge_settings(copy.stock_settings[i], item.params);
        auto assembled = item.product->assembly_with_decals(settings, shared_decals(item));
        if (!assembled) return fail(invalid_from(assembled.error()));
        if (!assembled->has_value()) return Assembled();
        std::vector<part::PlacedPart> parts;
        for (const std::shared_ptr<const part::PlacedPart>& part : **assembled)
          if (part != nullptr && part->part != nullptr) parts.push_back(*part);
        run_export_step_hook("item assembled");
        return Assembled(std::pair{item_file_stem(i + 1, product_id_of(item)), std::move(parts)});
      },
      write_models);
  if (!made) return fail(invalid_from(made.error()));
  if (failed) return fail(*std::move(failed));
  return {};
}

std::vector<std::pair<std::string, std::string>> part_places(const ItemPanels& item,
                                                             const std::vector<std::string>& stock_names) {
  std::vector<std::pair<std::string, std::string>> places;
  for (const ItemPanel& panel : item.panels) {
    std::string label = "panel " + std::to_string(std::int64_t{panel.panel} + 1);
    if (panel.panel >= 0 && static_cast<std::size_t>(panel.panel) < stock_names.size())
      label += " (" + stock_names[static_cast<std::size_t>(panel.panel)] + ")";
    for (const PanelPart& part : panel.parts) {
      auto entry = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == part.name; });
      if (entry == places.end()) {
        places.emplace_back(part.name, label);
      } else {
        entry->second += ", " + label;
      }
    }
  }
  return places;
}

EditResult<std::vector<BundleFile>> export_build_guides(DesignSession& session,
                                                        std::optional<std::int64_t> only_panel) {
  std::vector<BundleFile> files;
  KOLVO_TRY_STATUS(export_build_guides(session, only_panel, collect_into(files)));
  return files;
}

EditResult<void> export_build_guides(DesignSession& session, std::optional<std::int64_t> only_panel,
                                     const std::function<bool(BundleFile&&)>& take) {
  const DesignCopy copy = copy_design(session);
  KOLVO_TRY(const std::vector<ItemPanels> every_panel, item_panel_parts(session, std::nullopt));
  KOLVO_TRY(const std::vector<document::Stock> stocks, session_stock_list(session));
  std::vector<std::string> stock_names;
  // The parts of each item that some nest left off every board, with why.
  std::map<std::pair<std::size_t, std::string>, std::string> not_cut;
  for (const document::Stock& stock : stocks) {
    KOLVO_TRY(const NestedJob job, await_stock_job(session, stock.id));
    const std::string label = document::stock_label(stock);
    if (stocks.size() >= 2)
      for (std::size_t b = 0; b < job->boards.size() && stock_names.size() <= std::size_t{INT32_MAX}; ++b)
        stock_names.push_back(label);
    for (const std::uint32_t p : job->unplaced) {
      if (p >= job->parts.size()) continue;
      const std::optional<part::PieceName> piece = part::parse_piece_id(job->parts[p].label);
      if (!piece) continue;
      not_cut.try_emplace({piece->item, piece->part},
                          "no board of its stock holds it (" + label + ", " + format_display(job->sheet.width) +
                              " \u00D7 " + format_display(job->sheet.length) + " mm)");
    }
  }
  KOLVO_TRY(const std::vector<ItemPanels> chosen, item_panel_parts(session, only_panel));
  struct GuideJob {
    std::size_t place = 0;
    const design::JobItem* item = nullptr;
    mark_base::Settings settings;
    guide::GuideContext context;
  };
  std::vector<GuideJob> jobs;
  for (const ItemPanels& entry : chosen) {
    if (entry.item >= copy.items.size()) continue;
    const design::JobItem& item = copy.items[entry.item];
    if (item.product == nullptr) continue;
    GuideJob job{entry.item, &item, mark_base::merge_settings(copy.stock_settings[entry.item], item.params), {}};
    job.context.order_label = item.order;
    job.context.item_label = "Item " + std::to_string(entry.item + 1);
    job.context.copies = item.quantity;
    for (const ItemPanels& all : every_panel)
      if (all.item == entry.item) job.context.part_panels = part_places(all, stock_names);
    for (const auto& [where, why] : not_cut)
      if (where.first == entry.item) job.context.uncut_parts.emplace_back(where.second, why);
    jobs.push_back(std::move(job));
  }
  // The guides are independent of one another: they are made side by side
  // (each item's pictures spread further when workers are free) and handed
  // on in item order as each is made, a few ahead of the next to go, so an
  // export holds the guides under way and never all of them; the first
  // failure in item order is the writer's. Items of one product draw the
  // same pictures: the memo draws each once for all of them, and its store
  // extrudes each distinct piece once while some guide holds it.
  guide::GuidePictureMemo pictures;
  std::optional<EditFailure> failed;
  // What a guide holds while it is made (its document, meshes and pictures)
  // is its thread's; one made and waiting holds its PDF alone, so a few of
  // those per thread keep the threads from waiting behind a long guide.
  const std::size_t ahead = 4 * std::min<std::size_t>(processor_count(), jobs.size());
  auto made = parallel_map_in_order(
      std::span<GuideJob>(jobs), 0, ahead,
      [&pictures](GuideJob& job) -> Result<std::optional<BundleFile>> {
        KOLVO_TRY(const std::optional<guide::GuideDocument> document,
                  guide::build_guide_document(*job.item->product, job.settings, job.context));
        if (!document) return std::optional<BundleFile>();
        KOLVO_TRY(const guide::GuideViewImages images, guide::render_guide_views(*document, &pictures));
        KOLVO_TRY(std::string pdf, guide::compose_guide_pdf(*document, images));
        run_export_step_hook("guide made");
        return std::optional<BundleFile>(
            BundleFile{item_file_stem(job.place + 1, product_id_of(*job.item)) + ".pdf", std::move(pdf)});
      },
      [&](Result<std::optional<BundleFile>>&& guide) {
        if (!guide) {
          failed = invalid_from(guide.error());
          return false;
        }
        return !*guide || take(std::move(**guide));
      });
  if (!made) return fail(invalid_from(made.error()));
  if (failed) return fail(*std::move(failed));
  return {};
}

std::string installation_file_name(std::string_view order) {
  if (order.empty()) return "installation.pdf";
  std::string safe;
  bool dots_only = true;
  for (char c : order) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_';
    safe += kept ? c : '_';
    dots_only = dots_only && safe.back() == '.';
  }
  if (dots_only)
    for (char& c : safe) c = '_';
  return "order-" + safe + "-installation.pdf";
}

EditResult<InstallationGuides> export_installation_guides(DesignSession& session,
                                                          std::optional<std::int64_t> only_panel) {
  InstallationGuides guides;
  KOLVO_TRY(guides.warnings, export_installation_guides(session, only_panel, collect_into(guides.files)));
  return guides;
}

EditResult<std::vector<std::string>> export_installation_guides(DesignSession& session,
                                                                std::optional<std::int64_t> only_panel,
                                                                const std::function<bool(BundleFile&&)>& take) {
  const DesignCopy copy = copy_design(session);
  KOLVO_TRY(const std::vector<ItemPanels> chosen, item_panel_parts(session, only_panel));
  std::set<std::size_t> exported;
  for (const ItemPanels& entry : chosen) exported.insert(entry.item);

  std::vector<OrderGroup> groups;
  for (std::size_t i = 0; i < copy.items.size(); ++i) {
    const design::JobItem& item = copy.items[i];
    if (item.product == nullptr || item.product->id() != "skadis_panel") continue;
    const mark_base::Settings settings = mark_base::merge_settings(copy.stock_settings[i], item.params);
    auto schema = item.product->product_settings_schema();
    if (!schema) return fail(invalid_from(schema.error()));
    const mark_base::Settings defaults = *schema ? document::default_settings((*schema)->entries) : mark_base::Settings();
    const mark_base::Settings full = mark_base::merge_settings(defaults, settings);
    if (full.text_or_number("MOUNT_HOLES", "") != "spacers") continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const OrderGroup& g) { return g.order == item.order; });
    if (group == groups.end()) group = groups.insert(groups.end(), OrderGroup{item.order, {}, 0, false});
    group->exported = group->exported || exported.contains(i);
    const std::string n = std::to_string(i + 1);
    // Copies are made only up to the bound, so a quantity of 2³¹ costs nothing.
    const std::uint64_t before = group->copies;
    group->copies += item.quantity;
    for (std::uint32_t c = 1; c <= item.quantity && before + c <= kMaxInstallationCopies; ++c)
      group->members.push_back(
          {item.quantity == 1 ? "Item " + n : "Item " + n + "-" + std::to_string(c), item.product.get(), settings});
  }

  std::vector<std::string> warnings;
  for (const OrderGroup& group : groups) {
    if (!group.exported) continue;
    const std::string heading = group.order.empty() ? "Items with no order" : "Order " + group.order;
    if (group.copies > kMaxInstallationCopies) {
      warnings.push_back(heading + ": no installation guide: more than 1000 panels");
      continue;
    }
    auto run = guide::build_panel_run(group.members);
    if (!run) {
      warnings.push_back(heading + ": no installation guide: " + run.error().message);
      continue;
    }
    for (const std::string& note : run->warnings) warnings.push_back(heading + ": " + note);
    auto pdf = guide::installation_guide_pdf(*run, heading);
    if (!pdf) return fail(invalid_from(pdf.error()));
    if (!take({installation_file_name(group.order), std::move(*pdf)})) break;
  }
  return warnings;
}

}  // namespace kolvo::server
