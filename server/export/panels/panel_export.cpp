/*
 * Joins the nests of all stocks into one run of numbered panels by adding up board counts, then
 * gathers what each panel needs: its sheets, setup text and the pieces that come off it.
 * build_panel_export leads: item_panel_parts maps placed pieces to panels, export_stock_panels
 * draws one stock at a time, and the sheets go to the caller's `take` or are sorted by
 * place_panel_sheets. Panel numbers are worked out from 0 and shown from 1. The functions that
 * read the session lock its mutex themselves, so call them without holding it. Stocks and nests
 * are read more than once, so the numbers agree only while the design stays unedited, as a frozen
 * session does.
 */
#include "server/export/panels/panel_export.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <utility>

#include "base/unicode.h"
#include "document/settings/settings_validation.h"
#include "job/serial_numbers.h"
#include "part/piece_name.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/export/panels/stock_panels.h"

namespace kolvo::server {
namespace {

constexpr std::string_view kPanelPrefix = "panel-";
// Panel places are kept as 32-bit integers; a board past this place is left out of the piece lists
// instead of wrapping to a wrong number.
constexpr std::int64_t kLastPanel = std::numeric_limits<std::int32_t>::max();

// ASCII digits only; std::isdigit depends on the locale and is undefined for a negative char.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One placed piece of the design, in the stocks' layout order.
struct PlacedPiece {
  // Item, copy and panel all count from 0 here; one is added only when a label or a panel name is
  // made.
  std::size_t item = 0;
  std::string part;
  std::uint32_t copy = 0;
  std::int32_t panel = 0;
};

// Empty when the item has no product or the place lies past the list: places come from piece
// labels, read apart from this copy of the items.
std::string product_title(const std::vector<StoredItem>& items, std::size_t place) {
  if (place >= items.size() || items[place].body.product == nullptr) return {};
  return items[place].body.product->title();
}

}  // namespace

std::optional<std::string> panel_folder_of(std::string_view file_name) {
  if (file_name.size() < kPanelPrefix.size() || !file_name.starts_with(kPanelPrefix)) return std::nullopt;
  std::size_t end = kPanelPrefix.size();
  while (end < file_name.size() && is_digit(file_name[end])) ++end;
  // "panel-.svg" has no digits and "panel-12" has nothing after them, so neither names a sheet of
  // a panel.
  if (end == kPanelPrefix.size() || end == file_name.size()) return std::nullopt;
  return std::string(file_name.substr(0, end));
}

EditResult<> place_panel_sheets(std::vector<PanelSummary>& panels, std::vector<BundleFile> sheets) {
  for (BundleFile& file : sheets) {
    const std::optional<std::string> folder = panel_folder_of(file.name);
    // A name without a panel folder matches no panel, so it ends in the same refusal as a folder
    // that is not among these panels.
    auto owner = std::find_if(panels.begin(), panels.end(),
                              [&](const PanelSummary& panel) { return folder && panel.name == *folder; });
    if (owner == panels.end()) return fail(EditFailure::invalid(file.name + " is no panel's sheet"));
    owner->files.push_back(std::move(file));
  }
  return {};
}

// The closed check and the read share one lock, so the design cannot close between them.
EditResult<std::vector<document::Stock>> session_stock_list(DesignSession& session) {
  std::lock_guard lock(session.mutex);
  if (session.state.closed) return fail(EditFailure::design_closed());
  return resolve_stock_list(session.state.stocks);
}

std::string numbers_block(DesignSession& session) {
  const std::vector<StoredItem> items = lock_items_copy(session);
  std::vector<std::string> lines;
  for (const StoredItem& item : items) {
    if (item.body.order.empty()) continue;
    std::string line = "Order No. " + item.body.order;
    // Whole lines are compared, so orders A, B, A give two lines, in the order first met.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
  }
  // A second pass keeps the serials after every order line. They are not compared with each other:
  // two items with the same serial give two lines.
  for (const StoredItem& item : items) {
    const std::string serial = item.body.params.text_or_number("SERIAL_NO", "");
    const std::string_view trimmed = unicode::trim_white_space(serial);
    if (trimmed.empty()) continue;
    // A run of copies names its first and last serial, as they are engraved.
    const std::optional<job::SerialRun> run = item.body.quantity > 1 ? job::serial_run(trimmed) : std::nullopt;
    // Serial 0098 with quantity 3 asks for the copy at index 2 and gives "0098 to 0100". A serial
    // that forms no run, or whose count is refused, falls back to the bare serial.
    if (run && !job::serial_count_refusal(trimmed, item.body.quantity)) {
      lines.push_back("Serial No. " + std::string(trimmed) + " to " +
                      job::serial_of_copy(trimmed, *run, item.body.quantity - 1));
    } else {
      lines.push_back("Serial No. " + std::string(trimmed));
    }
  }
  std::string block;
  for (std::size_t i = 0; i < lines.size(); ++i) block += (i ? "\n" : "") + lines[i];
  return block;
}

document::ParamSet design_params_copy(DesignSession& session) {
  // The returned copy is made before the lock is let go.
  std::lock_guard lock(session.mutex);
  return session.state.stocks.default_params;
}

// Works in three passes: list every placed piece with its panel, find the highest copy number of
// each part, then group by item and panel. The choice of panel is applied only in the last pass,
// so labels read the same in a one-panel export as in the whole job's.
EditResult<std::vector<ItemPanels>> item_panel_parts(DesignSession& session, std::optional<std::int64_t> only_panel) {
  KOLVO_TRY(const std::vector<document::Stock> stocks, session_stock_list(session));
  std::vector<PlacedPiece> pieces;
  std::int64_t offset = 0;
  for (const document::Stock& stock : stocks) {
    KOLVO_TRY(const NestedJob nested, await_stock_job(session, stock.id));
    const job::JobNest& job = *nested;
    for (std::size_t b = 0; b < job.boards.size(); ++b) {
      const std::int64_t panel = offset + static_cast<std::int64_t>(b);
      if (panel > kLastPanel) break;
      for (const nest::Placement& placement : job.boards[b].placements) {
        if (placement.part < 0 || static_cast<std::size_t>(placement.part) >= job.parts.size()) continue;
        const auto name = part::parse_piece_id(job.parts[static_cast<std::size_t>(placement.part)].label);
        if (!name) continue;
        pieces.push_back({name->item, name->part, name->copy, static_cast<std::int32_t>(panel)});
      }
    }
    // Stocks of 2 and 3 boards start at 0 and 2 and leave the offset at 5. The count is capped
    // before the cast and the sum again after it, so neither can overflow.
    offset = std::min<std::int64_t>(offset + static_cast<std::int64_t>(std::min<std::size_t>(job.boards.size(), kLastPanel)),
                                    kLastPanel);
  }
  // By now the offset is the job's panel count. A choice outside it is answered with an empty
  // list, not a failure.
  if (only_panel && (*only_panel < 1 || *only_panel > offset)) return std::vector<ItemPanels>{};

  // Copies of a part are counted over every board, whatever the choice.
  std::map<std::pair<std::size_t, std::string>, std::uint32_t> highest_copy;
  for (const PlacedPiece& piece : pieces) {
    auto [slot, added] = highest_copy.try_emplace({piece.item, piece.part}, piece.copy);
    if (!added) slot->second = std::max(slot->second, piece.copy);
  }

  // The maps give items and panels in ascending order, while the parts sit in a vector to keep the
  // order they were placed in.
  std::map<std::size_t, std::map<std::int32_t, std::vector<PanelPart>>> by_item;
  for (const PlacedPiece& piece : pieces) {
    if (only_panel && piece.panel != *only_panel - 1) continue;
    std::vector<PanelPart>& parts = by_item[piece.item][piece.panel];
    auto part = std::find_if(parts.begin(), parts.end(), [&](const PanelPart& p) { return p.name == piece.part; });
    if (part == parts.end()) part = parts.insert(parts.end(), PanelPart{piece.part, {}});
    const std::string n = std::to_string(piece.item + 1);
    const bool several = highest_copy[{piece.item, piece.part}] > 0;
    // For the first item, copy 1 of a part reads "1-2"; a part whose highest copy is 0 reads just
    // "1". The copy is widened before one is added, so the largest value cannot wrap to 0.
    part->labels.push_back(several ? n + "-" + std::to_string(std::uint64_t{piece.copy} + 1) : n);
  }

  std::vector<ItemPanels> out;
  for (auto& [item, panels] : by_item) {
    ItemPanels entry{item, {}};
    for (auto& [panel, parts] : panels) entry.panels.push_back({panel, std::move(parts)});
    out.push_back(std::move(entry));
  }
  return out;
}

EditResult<std::vector<ItemLine>> items_to_build(DesignSession& session, std::optional<std::int64_t> only_panel) {
  const std::vector<StoredItem> items = lock_items_copy(session);
  KOLVO_TRY(const std::vector<ItemPanels> placed, item_panel_parts(session, only_panel));
  // Every item of the whole job has its line, those no board holds too (their
  // guides and models are in the folder all the same); one panel's export
  // lists the items cut on it.
  std::vector<const ItemPanels*> by_item(items.size(), nullptr);
  // These pointers lead into `placed`, which must stay alive and unchanged until the lines are
  // built.
  for (const ItemPanels& entry : placed)
    if (entry.item < items.size()) by_item[entry.item] = &entry;
  std::vector<std::uint64_t> uncut(items.size(), 0);
  KOLVO_TRY(const std::vector<document::Stock> stocks, session_stock_list(session));
  for (const document::Stock& stock : stocks) {
    KOLVO_TRY(const NestedJob nested, await_stock_job(session, stock.id));
    // Unplaced pieces are summed over every stock, even for one panel's export, so a line's uncut
    // count is the whole job's.
    for (const std::uint32_t p : nested->unplaced) {
      if (p >= nested->parts.size()) continue;
      const auto name = part::parse_piece_id(nested->parts[p].label);
      if (name && name->item < items.size()) ++uncut[name->item];
    }
  }
  std::vector<ItemLine> lines;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // With a panel chosen, uncut pieces alone earn an item no line. Without one, an item is left
    // out only when it has neither a placed nor an unplaced piece.
    if (by_item[k] == nullptr && (only_panel || uncut[k] == 0)) continue;
    const design::JobItem& item = items[k].body;
    const std::string id = item.product ? std::string(item.product->id()) : std::string();
    ItemLine line{item_file_stem(k + 1, id), item_line_text(k + 1, product_title(items, k), item.quantity, item.order),
                  {}, {}, uncut[k], {}};
    // As the design's warnings name it (its pieces not cut among them).
    if (uncut[k] > 0) line.warning_name = "item " + std::to_string(k + 1) + ", " + product_title(items, k);
    if (by_item[k] != nullptr)
      for (const ItemPanel& panel : by_item[k]->panels)
        line.panels.push_back(std::string(kPanelPrefix) + std::to_string(std::int64_t{panel.panel} + 1));
    lines.push_back(std::move(line));
  }
  return lines;
}

EditResult<JobSummary> build_panel_export(DesignSession& session, std::optional<std::int64_t> only_panel) {
  // An empty `take` means the sheets stay in their panels' files.
  return build_panel_export(session, only_panel, {});
}

EditResult<JobSummary> build_panel_export(DesignSession& session, std::optional<std::int64_t> only_panel,
                                          const std::function<bool(BundleFile&&)>& take) {
  KOLVO_TRY(const std::vector<document::Stock> stocks, session_stock_list(session));
  const bool labelled = stocks.size() >= 2;
  const std::vector<StoredItem> items = lock_items_copy(session);
  // Asked for every panel whatever the choice, since each panel's text lists what comes off it;
  // the choice reaches only items_to_build.
  KOLVO_TRY(const std::vector<ItemPanels> placed, item_panel_parts(session, std::nullopt));

  // Every panel's lines, from every board's pieces, before any sheet is drawn.
  std::map<std::int32_t, std::vector<std::string>> lines;
  for (const ItemPanels& entry : placed) {
    const std::string title = product_title(items, entry.item);
    // Names are gathered from all the item's panels first, so a part's shown name is chosen
    // against the same list on each of them.
    std::vector<std::string> item_parts;
    for (const ItemPanel& panel : entry.panels)
      for (const PanelPart& part : panel.parts) item_parts.push_back(part.name);
    for (const ItemPanel& panel : entry.panels) {
      std::string joined;
      for (const PanelPart& part : panel.parts)
        joined += (joined.empty() ? "" : "; ") +
                  comes_off_line(part::shown_part_name_among(part.name, item_parts), part.labels);
      // Items come in ascending order, so each panel's lines do too.
      lines[panel.panel].push_back("Item " + std::to_string(entry.item + 1) + " (" + title + "): " + joined);
    }
  }

  // Boards are numbered across the whole job, so each one's label can read
  // the count of every stock's panels.
  std::uint64_t panel_count = 0;
  // Kept per stock so that take_sheet can tell which panel numbers belong to the stock being
  // drawn.
  std::vector<std::uint64_t> stock_boards;
  for (const document::Stock& stock : stocks) {
    KOLVO_TRY(const NestedJob nested, await_stock_job(session, stock.id));
    panel_count += nested->boards.size();
    stock_boards.push_back(nested->boards.size());
  }

  JobSummary job;
  bool taking = true;
  for (std::size_t s = 0; s < stocks.size(); ++s) {
    const document::Stock& stock = stocks[s];
    // Panels added by earlier stocks: with 2 of them, this stock's first board is panel-3. It
    // holds because each stock appends its panels before the next one starts.
    const std::size_t k = job.panels.size();
    // Each sheet into its panel's folder as it is drawn; one outside this
    // stock's panels is refused as place_panel_sheets refuses it.
    std::optional<EditFailure> misplaced;
    // With k at 2 and 3 boards, only panel-3 to panel-5 pass. `n > k` is tested first so that the
    // unsigned `n - k` cannot wrap, and comparing the rebuilt name refuses a padded one such as
    // panel-03.
    const auto take_sheet = [&](BundleFile&& sheet) {
      const std::optional<std::string> folder = panel_folder_of(sheet.name);
      std::uint64_t n = 0;
      const bool ours = folder &&
                        std::from_chars(folder->data() + kPanelPrefix.size(), folder->data() + folder->size(), n).ec ==
                            std::errc() &&
                        n > k && n - k <= stock_boards[s] && *folder == std::string(kPanelPrefix) + std::to_string(n);
      if (!ours) {
        // The callback can answer only true or false, so the reason is kept here and returned once
        // the drawing has ended.
        misplaced = EditFailure::invalid(sheet.name + " is no panel's sheet");
        return false;
      }
      // The answer is also stored outside the lambda, so the loop over the stocks can tell that
      // the caller wants no more.
      return taking = take({*folder + "/" + sheet.name, std::move(sheet.content)});
    };
    KOLVO_TRY(StockPanels sheets, export_stock_panels(session, stock.id, k, panel_count,
                                                      take ? std::function<bool(BundleFile&&)>(take_sheet)
                                                           : std::function<bool(BundleFile&&)>()));
    if (misplaced) return fail(*std::move(misplaced));
    std::vector<PanelSummary> fresh;
    fresh.reserve(sheets.setup_texts.size());
    for (std::size_t b = 0; b < sheets.setup_texts.size(); ++b) {
      PanelSummary panel;
      panel.name = std::string(kPanelPrefix) + std::to_string(k + b + 1);
      panel.stock_key = stock.id;
      panel.setup = std::move(sheets.setup_texts[b]);
      // The lines are keyed by 32-bit places, so a larger one is not looked up, which keeps the
      // cast in range.
      if (k + b <= static_cast<std::size_t>(kLastPanel)) {
        if (auto found = lines.find(static_cast<std::int32_t>(k + b)); found != lines.end()) {
          panel.comes_off = std::move(found->second);
          lines.erase(found);
        }
      }
      if (labelled) panel.stock_name = document::stock_label(stock);
      fresh.push_back(std::move(panel));
    }
    // Sorted against this stock's panels alone, so a sheet named for another stock's panel is
    // refused. It must run before the panels move into the job.
    KOLVO_TRY_STATUS(place_panel_sheets(fresh, std::move(sheets.files)));
    for (PanelSummary& panel : fresh) job.panels.push_back(std::move(panel));
    for (std::string& warning : sheets.job_warnings) job.warnings.push_back(std::move(warning));
    // One pin row serves every stock: the first drawing of it is kept.
    if (sheets.spoilboard_pins && !job.spoilboard_pins) job.spoilboard_pins = std::move(sheets.spoilboard_pins);
    // A stopped build answers the panels gathered so far, this stock's included, with the numbers
    // and items left empty.
    if (!taking) return job;
  }
  job.numbers = numbers_block(session);
  KOLVO_TRY(job.items, items_to_build(session, only_panel));
  return job;
}

}  // namespace kolvo::server
