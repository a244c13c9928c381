#include "server/designs/renders/warnings.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <utility>

#include "api_model/json_text.h"
#include "base/float_text.h"
#include "base/given_number.h"
#include "base/unicode.h"
#include "design/catalog_shelves.h"
#include "document/settings/machining_settings.h"
#include "document/settings/pin_row_checks.h"
#include "document/settings/settings_validation.h"
#include "export/boards/board_files.h"
#include "export/panel_svg/step_files.h"
#include "mark/lettering_gaps.h"
#include "mark/text_room.h"
#include "export/panels/tab_warnings.h"
#include "export/panels/tabbed_panels.h"
#include "job/board_fit.h"
#include "job/layout_check.h"
#include "job/serial_numbers.h"
#include "part/piece_name.h"
#include "part/tab_slot_mate.h"
#include "product/decals_mounts.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/renders/view_frame.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/export/panels/panel_export.h"
#include "server/export/panels/pin_checks.h"
#include "server/settings/store/settings_file.h"
#include "server/stock_library/stock_library.h"

namespace kolvo::server {

namespace {

using api_model::CamWarning;
using design::store::IssueKind;
using design::store::RepairIssue;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A finding as the user reads it: where (the item by its place on the cut
// list, from 1; a kept-aside item, having no place, by product and quantity),
// what it is about where the sentence does not name it, and the sentence. The
// kind's code is the warning's code, not part of its text.
CamWarning repair_warning(const RepairIssue& issue, const design::Catalog& catalog,
                          std::span<const design::KeptAsideItem> kept) {
  const std::string_view name = design::store::issue_kind_name(issue.kind);
  std::optional<std::string> pack;
  if (issue.kind == IssueKind::MISSING_PACK || issue.kind == IssueKind::LOCKED_PACK) {
    if (auto found = design::pack_of_product(catalog, issue.subject)) pack = found->first;
  }
  std::string place;
  bool named = issue.subject.empty() || issue.message.find(issue.subject) != std::string::npos;
  if (issue.kept_aside && *issue.kept_aside < kept.size()) {
    const design::KeptAsideItem& item = kept[*issue.kept_aside];
    // The product id as saved, which need not be UTF-8 in a crafted file.
    place = "Kept aside, " + unicode::lossy_utf8(item.product) + " \u00d7" + std::to_string(item.quantity);
    named = named || issue.subject == item.product;
  } else if (issue.kept_aside) {
    place = "Kept aside";
  } else if (issue.item) {
    place = "Item " + std::to_string(std::uint64_t{*issue.item} + 1);
  } else {
    place = "Design";
  }
  return CamWarning{lower_ascii(name), place + ": " + (named ? "" : issue.subject + ": ") + issue.message,
                    std::move(pack)};
}

std::string with_label(const std::optional<std::string>& label, std::string text) {
  return label ? *label + ": " + text : text;
}

// The fit box of a decal placed on its part: centre, size, turned a quarter
// when its quarter turns are odd.
geometry::Rect fit_box(const document::Decal& placed) {
  const bool odd = (placed.quarter_turns % 2) != 0;
  const double w = odd ? placed.height : placed.width;
  const double h = odd ? placed.width : placed.height;
  return {placed.x - w / 2, placed.y - h / 2, placed.x + w / 2, placed.y + h / 2};
}

// Strict on all four sides: boxes that only touch do not overlap.
bool boxes_overlap(const geometry::Rect& box, const geometry::Rect& other) {
  return box.min_x < other.max_x && other.min_x < box.max_x && other.max_y > box.min_y && box.max_y > other.min_y;
}

// Within on all four sides, to a hundredth of a millimetre.
bool box_within(const geometry::Rect& box, const geometry::Rect& outer) {
  constexpr double kSlack = 0.01;
  return box.min_x >= outer.min_x - kSlack && box.max_x <= outer.max_x + kSlack && box.min_y >= outer.min_y - kSlack &&
         box.max_y <= outer.max_y + kSlack;
}

bool same_box(const geometry::Rect& a, const geometry::Rect& b) {
  return a.min_x == b.min_x && a.min_y == b.min_y && a.max_x == b.max_x && a.max_y == b.max_y;
}

// The description of a decal in a message: its kind, and its payload trimmed,
// cut to 37 characters and "…" when longer than 40, line feeds as spaces.
std::string decal_description(const document::Decal& decal) {
  const std::string_view trimmed = unicode::trim_white_space(decal.payload);
  if (trimmed.empty()) return decal.kind + " decal";
  const std::u32string chars = unicode::decode_utf8(trimmed);
  std::string text;
  if (chars.size() > 40) {
    for (std::size_t i = 0; i < 37; ++i) unicode::append_utf8(text, chars[i]);
    text += "\u2026";
  } else {
    text = std::string(trimmed);
  }
  std::replace(text.begin(), text.end(), '\n', ' ');
  return decal.kind + " decal '" + text + "'";
}

// The item's place from 0 and the part's name of a job part's key
// "{place}/{part}#{copy}"; none when it is not of that form.
std::optional<std::pair<std::uint64_t, std::string_view>> parse_part_key(std::string_view key) {
  const std::size_t slash = key.find('/');
  const std::size_t hash = key.rfind('#');
  if (slash == std::string_view::npos || hash == std::string_view::npos || hash < slash || slash == 0)
    return std::nullopt;
  std::uint64_t place = 0;
  for (const char c : key.substr(0, slash)) {
    if (c < '0' || c > '9') return std::nullopt;
    place = place * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return std::pair{place, key.substr(slash + 1, hash - slash - 1)};
}

std::string overlap_phrase(std::size_t cutouts, std::size_t windows) {
  std::vector<std::string> phrases;
  if (cutouts == 1) phrases.emplace_back("an interior cutout");
  if (cutouts > 1) phrases.push_back(std::to_string(cutouts) + " interior cutouts");
  if (windows == 1) phrases.emplace_back("a window opening");
  if (windows > 1) phrases.push_back(std::to_string(windows) + " window openings");
  std::string out;
  for (const std::string& phrase : phrases) out += (out.empty() ? "" : " and ") + phrase;
  return out;
}

// A text decal fitted into its box comes out as small as its length asks:
// below the height its letters can be cut at it is said, with the size.
void text_decal_size_warning(const std::string& label, const document::Decal& decal, const part::PartGeometry& part,
                             const mark_base::Settings& settings, std::vector<CamWarning>& out) {
  Result<std::optional<double>> height = product::text_decal_letter_height(decal, product::curve_fit_settings(settings));
  if (!height || !*height) return;
  const double least = mark::least_letter_height(settings);
  if (!(**height < least)) return;
  out.push_back({"text_too_small",
                 label + ": the text decal " + mark::quoted_user_text(decal.payload) + " on part '" + part.name +
                     "' is engraved " + format_fixed(**height, 2) + " mm tall to fit its " +
                     format_fixed(decal.width, 1) + " \u00d7 " + format_fixed(decal.height, 1) + " mm box, under the " +
                     format_fixed(least, 1) + " mm its letters can be cut at \u2014 shorten it, or make the decal larger.",
                 std::nullopt});
}

// A decal whose box has no width or height (kept by a design file or a
// component from before such decals were refused) engraves nothing: said
// so, naming the size, rather than as a decal off its part.
bool decal_size_warning(const std::string& label, const document::Decal& decal, const part::PartGeometry& part,
                        std::vector<CamWarning>& out) {
  if (decal.width > 0 && decal.height > 0) return false;
  out.push_back({"decal_no_size",
                 label + ": the " + decal_description(decal) + " on part '" + part.name + "' has a " +
                     format_given(decal.width) + " \u00d7 " + format_given(decal.height) +
                     " mm box and engraves nothing \u2014 give it a width and a height above 0 mm.",
                 std::nullopt});
  return true;
}

void decal_warnings(const job::JobNest& job, const std::vector<design::JobItem>& items,
                    const mark_base::Settings& settings, std::vector<CamWarning>& out) {
  if (job.parts.empty()) return;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const design::JobItem& item = items[k];
    if (!item.enabled) continue;
    // The user's words: the item's place and product, never its internal id.
    const std::string label = "Item " + std::to_string(k + 1) + " (" + std::string(design::item_product_id(item)) + ")";
    for (const document::Decal& decal : item.decals) {
      const part::PartGeometry* part = nullptr;
      for (const part::JobPart& candidate : job.parts) {
        const auto key = parse_part_key(candidate.label);
        if (key && key->first == k && key->second == decal.part && candidate.geometry != nullptr) {
          part = candidate.geometry.get();
          break;
        }
      }
      if (part == nullptr) continue;
      if (decal_size_warning(label, decal, *part, out)) continue;
      text_decal_size_warning(label, decal, *part, settings, out);
      const geometry::Rect box = fit_box(product::place_decal_box(decal, *part));
      // A decal the maker moved off its part engraves on the waste round it.
      const geometry::Rect& body = part->outline.bounds();
      if (!box_within(box, body)) {
        out.push_back({"decal_off_part",
                       label + ": the " + decal_description(decal) + " on part '" + part->name + "' " +
                           (boxes_overlap(box, body) ? "reaches past the part's edge" : "lies off the part") +
                           " (its box x[" + format_fixed(box.min_x, 1) + ", " + format_fixed(box.max_x, 1) + "] y[" +
                           format_fixed(box.min_y, 1) + ", " + format_fixed(box.max_y, 1) + "], the part x[" +
                           format_fixed(body.min_x, 1) + ", " + format_fixed(body.max_x, 1) + "] y[" +
                           format_fixed(body.min_y, 1) + ", " + format_fixed(body.max_y, 1) +
                           "] mm) \u2014 what lies off the part is engraved on the waste; move the decal onto the "
                           "part or make it smaller.",
                       std::nullopt});
      }
      // A window is also one of the part's holes: the holes that are no
      // window are its interior cutouts.
      std::size_t cutouts = 0;
      for (const geometry::Polygon& hole : part->holes) {
        const bool window = std::any_of(part->windows.begin(), part->windows.end(), [&](const geometry::Polygon& w) {
          return same_box(w.bounds(), hole.bounds());
        });
        if (!window && boxes_overlap(box, hole.bounds())) ++cutouts;
      }
      std::size_t windows = 0;
      for (const geometry::Polygon& window : part->windows)
        if (boxes_overlap(box, window.bounds())) ++windows;
      if (cutouts == 0 && windows == 0) continue;
      out.push_back({"decal_overlaps_cutout",
                     label + ": the " + decal_description(decal) + " on part '" + part->name + "' overlaps " +
                         overlap_phrase(cutouts, windows) + " \u2014 the material under the artwork will be cut away.",
                     std::nullopt});
    }
  }
}

// With no bed size set nothing says whether the machine reaches a board seated
// on its pins, and a row typed far out (PIN_ROW_Y 5000 for 50) would move
// every board there without a word. A board that, seated on its pins, starts
// further from the machine's origin than its own width or length is most
// likely such a slip: it is named with the values that put it there. Only a
// row the settings give is judged, as the bed's own check does.
void pin_row_off_board_warnings(const WarningStock& stock, const mark_base::Settings& merged,
                                const document::PinRow& row, std::vector<CamWarning>& out) {
  if (merged.find("PIN_HOLES") == nullptr && merged.find("PIN_ROW_Y") == nullptr) return;
  const job::JobNest& job = *stock.job;
  const double w = job.sheet.width;
  const double l = job.sheet.length;
  const double y_start = row.row_y - row.edge;
  for (std::size_t b = 0; b < job.boards.size() && b < job.board_marks.size(); ++b) {
    const std::vector<geometry::Point> pins = exporting::pin_hole_centres(job.board_marks[b]);
    if (pins.empty()) continue;
    const std::optional<std::pair<double, double>> seat = document::seat_pin_pair(row.holes, w, w / 2 - pins.front().x);
    if (!seat) continue;
    const double x_start = (seat->first + seat->second) / 2 - w / 2;
    std::vector<std::string> beyond;
    if (x_start >= w)
      beyond.push_back("X " + format_fixed(x_start, 1) + " (its pins at " + format_display(seat->first) + " and " +
                       format_display(seat->second) + " mm of PIN_HOLES), past its own " + format_display(w) +
                       " mm width");
    if (y_start >= l)
      beyond.push_back("Y " + format_fixed(y_start, 1) + " (PIN_ROW_Y " + format_display(row.row_y) +
                       " mm less PIN_EDGE " + format_display(row.edge) + " mm), past its own " + format_display(l) +
                       " mm length");
    if (beyond.empty()) continue;
    std::string where = beyond.front();
    if (beyond.size() == 2) where += " and at " + beyond.back();
    out.push_back({"pin_row_off_board",
                   "Board " + std::to_string(b + 1 + stock.board_offset) +
                       ", seated on its alignment pins, starts at " + where +
                       " from the machine's origin, and no bed size is set to check that the machine reaches it; "
                       "check the pin row's settings, or set BED_X and BED_Y in the machine settings.",
                   std::nullopt});
  }
}

}  // namespace

EditResult<std::vector<CamWarning>> board_and_decal_warnings(const WarningStock& stock, const mark_base::Settings& merged,
                                                             const mark_base::Settings& machine,
                                                             const std::vector<design::JobItem>& items,
                                                             const std::vector<std::string>& /*item_ids*/) {
  std::vector<CamWarning> out;
  const job::JobNest& job = *stock.job;
  if (pin_align_value(machine)) {
    for (const std::uint32_t board : unpinned_two_sided_boards(job, merged))
      out.push_back({"board_not_pinned",
                     "Board " + std::to_string(board + stock.board_offset) +
                         " is worked on both faces but is too short for any pair of the spoilboard's pins, so its "
                         "back cannot be lined up; use longer boards, or turn alignment pins off.",
                     std::nullopt});
  }

  const double bed_x = merged.number("BED_X", 0.0);
  const double bed_y = merged.number("BED_Y", 0.0);
  if (!(bed_x > 0.0) && !(bed_y > 0.0)) {
    Result<document::PinRow> row = document::pin_row_settings(merged);
    if (!row) return fail(EditFailure::invalid(row.error().message));
    pin_row_off_board_warnings(stock, merged, *row, out);
  } else {
    Result<document::PinRow> row = document::pin_row_settings(merged);
    if (!row) return fail(EditFailure::invalid(row.error().message));
    const double w = job.sheet.width;
    const double y_end = row->row_y - row->edge + job.sheet.length;
    for (std::size_t b = 0; b < job.boards.size() && b < job.board_marks.size(); ++b) {
      const std::vector<geometry::Point> pins = exporting::pin_hole_centres(job.board_marks[b]);
      if (pins.empty()) continue;
      const std::optional<std::pair<double, double>> seat =
          document::seat_pin_pair(row->holes, w, w / 2 - pins.front().x);
      if (!seat) continue;
      const double x_end = (seat->first + seat->second) / 2 + w / 2;
      if ((bed_x > 0.0 && x_end > bed_x) || (bed_y > 0.0 && y_end > bed_y))
        out.push_back({"board_off_bed",
                       "Board " + std::to_string(b + 1 + stock.board_offset) + ", seated on its alignment pins, reaches X " +
                           format_fixed(x_end, 1) + " and Y " + format_fixed(y_end, 1) + " on the machine, past the bed (X " +
                           format_fixed(bed_x, 1) + ", Y " + format_fixed(bed_y, 1) + ").",
                       std::nullopt});
    }
  }

  decal_warnings(job, items, merged, out);
  return out;
}

namespace {

// A stock's failure the list carries as a finding (a refused nest, warnings.h),
// so the others are read too.
bool is_design_finding(const EditFailure& failure) {
  return failure.kind == EditFailure::Kind::Invalid && failure.cause == EditFailure::Cause::Stated;
}

// The items of the job whose own joints seat a part in a pocket (a plate's
// edge in a rebate, a rib's ends in dados: a butt joint against a pocketed
// part), as sentences saying that with the pockets left out the item cannot
// be built as its guide says; empty when none does.
std::string seated_in_pockets(const job::JobNest& job, const mark_base::Settings& stock,
                              const std::vector<design::JobItem>& items) {
  std::map<std::size_t, std::set<std::string>> pocketed;  // item place -> its parts with a pocket
  for (const part::JobPart& part : job.parts) {
    if (!part.geometry) continue;
    const bool seat = std::any_of(part.geometry->pockets.begin(), part.geometry->pockets.end(),
                                  [](const part::Pocket& pocket) { return !pocket.countersink; });
    if (!seat) continue;
    if (const std::optional<part::PieceName> piece = part::parse_piece_id(part.label))
      pocketed[piece->item].insert(piece->part);
  }
  std::string out;
  for (const auto& [place, parts] : pocketed) {
    if (place >= items.size() || items[place].product == nullptr) continue;
    Result<std::vector<part::TabSlotMate>> mates =
        items[place].product->tab_slot_mates(mark_base::merge_settings(stock, items[place].params));
    if (!mates) continue;
    std::vector<std::string> seated;
    for (const part::TabSlotMate& mate : *mates) {
      if (mate.kind != part::MateKind::Butt || !parts.contains(mate.slotPart)) continue;
      const std::string name = part::shown_part_name(mate.tabPart);
      if (std::find(seated.begin(), seated.end(), name) == seated.end()) seated.push_back(name);
    }
    if (seated.empty()) continue;
    std::string names;
    for (std::size_t k = 0; k < seated.size(); ++k)
      names += (k == 0 ? "" : k + 1 == seated.size() ? " and " : ", ") + seated[k];
    out += " Left out, Item " + std::to_string(place + 1) + " (" + std::string(design::item_product_id(items[place])) +
           ") cannot be built as its guide says: its " + names + (seated.size() == 1 ? " seats" : " seat") +
           " in them.";
  }
  return out;
}

// Every part of which a nest left pieces off the boards, saying why
// (job::not_cut_warnings): the job's warnings hold the same sentence, whose
// entry takes this code instead of a second one being added.
EditResult<void> not_cut_findings(const WarningStock& stock, const std::vector<design::JobItem>& items,
                                  std::vector<CamWarning>& out) {
  Result<std::vector<std::string>, nest::NestError> texts = job::not_cut_warnings(*stock.job, items, stock.params);
  if (!texts) return fail(nest_error_to_message(texts.error()));
  for (const std::string& text : *texts) {
    const std::string message = with_label(stock.label, text);
    const auto same = std::find_if(out.begin(), out.end(), [&](const CamWarning& warning) {
      return warning.code == "product_warning" && warning.message == message;
    });
    if (same != out.end()) {
      same->code = "piece_not_cut";
    } else {
      out.push_back({"piece_not_cut", message, {}});
    }
  }
  return {};
}

// The texts typed outside an item's settings that its guide prints: the
// order it is cut for ("Order {label}" in the footer) and, where the design
// cuts from several stocks, the stock's name (the parts table's "Cut from").
// Letters no guide font has are left out of the page: said here, where the
// order or the stock is named.
void add_guide_text_warnings(const std::vector<design::JobItem>& items, const std::vector<document::Stock>& stocks,
                             std::vector<CamWarning>& out) {
  std::set<std::string> orders;
  for (const design::JobItem& item : items) {
    const std::string order(unicode::trim_white_space(item.order));
    if (order.empty() || !orders.insert(order).second) continue;
    if (std::optional<std::string> gaps = mark::guide_print_gaps(order))
      out.push_back({"letters_without_glyph", "Order " + order + ": its name " + *gaps, {}});
  }
  if (stocks.size() < 2) return;
  for (const document::Stock& stock : stocks) {
    const std::string label = document::stock_label(stock);
    if (std::optional<std::string> gaps = mark::guide_print_gaps(label))
      out.push_back({"letters_without_glyph", label + ": the stock's name " + *gaps, {}});
  }
}

// A run of copies whose serial ends in no digit cannot be counted: every copy
// engraves the same serial, said where the serial is typed.
std::optional<CamWarning> shared_serial_warning(const StoredItem& item, std::size_t place) {
  if (item.body.quantity < 2) return std::nullopt;
  const std::string serial(unicode::trim_white_space(item.body.params.text_or_number("SERIAL_NO", "")));
  if (serial.empty() || job::serial_run(serial)) return std::nullopt;
  return CamWarning{"serial_not_counted",
                    "Item " + std::to_string(place + 1) + " (" + std::string(design::item_product_id(item.body)) +
                        "): its " + std::to_string(item.body.quantity) + " copies all engrave the serial number " +
                        mark::quoted_user_text(serial) +
                        ": only a serial that ends in digits counts up \u2014 end it in a number to number the copies",
                    {}};
}

}  // namespace

EditResult<std::vector<CamWarning>> collect_design_warnings(DesignSession& session, const design::Catalog& catalog) {
  std::vector<CamWarning> out;
  std::vector<std::string> unbuildable;
  std::vector<std::string> item_ids;
  std::vector<design::JobItem> items;
  api_model::CamSettings cam;
  {
    std::lock_guard lock(session.mutex);
    const DesignState& state = session.state;
    for (const RepairIssue& issue : state.notes) out.push_back(repair_warning(issue, catalog, state.file.kept_aside));
    out.insert(out.end(), state.warnings.begin(), state.warnings.end());
  }
  {
    std::lock_guard lock(session.mutex);
    const DesignState& state = session.state;
    for (std::size_t k = 0; k < state.items.size(); ++k) {
      const StoredItem& item = state.items[k];
      item_ids.push_back(item.id);
      if (std::optional<CamWarning> shared = shared_serial_warning(item, k)) out.push_back(std::move(*shared));
      if (auto failed = state.unbuildable_items.find(item.id); failed != state.unbuildable_items.end())
        unbuildable.push_back("Item " + std::to_string(k + 1) + " (" + std::string(design::item_product_id(item.body)) +
                              ") does not build and is left out of the cut until edited: " + failed->second);
    }
    items = clone_items_for_rebuild(state.unbuildable_items, state.items);
    cam = state.cam;
  }

  EditResult<std::vector<document::Stock>> stocks = session_stock_list(session);
  if (!stocks) return fail(std::move(stocks.error()));
  std::vector<WarningStock> jobs;
  std::size_t boards_before = 0;
  for (const document::Stock& stock : *stocks) {
    WarningStock entry;
    entry.id = stock.id;
    entry.board_offset = boards_before;
    if (stocks->size() > 1) entry.label = document::stock_label(stock);
    EditResult<NestedJob> job = await_stock_job(session, stock.id);
    EditResult<document::ParamSet> params =
        job ? session_stock_params(session, stock.id) : EditResult<document::ParamSet>(fail(job.error()));
    if (!params) {
      if (!is_design_finding(params.error())) return fail(std::move(params.error()));
      // The stock's boards are not laid out: the findings drawn from them
      // are left out, and the refusal says why.
      out.push_back({"nest_refused", with_label(entry.label, params.error().message), {}});
      continue;
    }
    entry.job = std::move(*job);
    boards_before += entry.job->boards.size();
    entry.params = params_to_map(*params);
    jobs.push_back(std::move(entry));
  }

  // The job hands its warnings on as sentences; letters a font lacks are a
  // fact of their own that a client may want to find without reading them.
  for (const WarningStock& stock : jobs)
    for (const std::string& text : stock.job->warnings)
      out.push_back({mark::is_lettering_gap_sentence(text) ? "letters_without_glyph" : "product_warning",
                     with_label(stock.label, exporting::with_panel_offset(text, stock.board_offset)),
                     {}});
  for (const WarningStock& stock : jobs) KOLVO_TRY_STATUS(not_cut_findings(stock, items, out));

  for (const WarningStock& stock : jobs) {
    EditResult<double> tool = stock_tool_diameter(session, stock.id);
    if (!tool) return fail(std::move(tool.error()));
    Result<std::vector<exporting::TabbedPanel>, nest::NestError> tabbed = exporting::build_tabbed_panels(*stock.job, *tool);
    if (!tabbed) return fail(nest_error_to_message(tabbed.error()));
    exporting::TabReports gathered;
    const std::size_t boards = std::min(stock.job->boards.size(), tabbed->size());
    const exporting::RepeatedParts repeated = exporting::repeated_parts(*stock.job);
    for (std::size_t b = 0; b < boards; ++b) {
      Result<exporting::TabReports, nest::NestError> reports =
          exporting::tabs_on_flagged_edges(*stock.job, *tabbed, b, stock.board_offset, &repeated);
      if (!reports) return fail(nest_error_to_message(reports.error()));
      gathered.notes.insert(gathered.notes.end(), reports->notes.begin(), reports->notes.end());
      gathered.scale_edge_pieces.insert(gathered.scale_edge_pieces.end(), reports->scale_edge_pieces.begin(),
                                        reports->scale_edge_pieces.end());
    }
    for (std::string& text : exporting::tab_warnings(gathered))
      out.push_back({"holding_tab", with_label(stock.label, std::move(text)), {}});
  }

  for (std::string& text : unbuildable) out.push_back({"unbuildable_item", std::move(text), {}});
  add_guide_text_warnings(items, *stocks, out);

  // A manual layout's pieces that wait in the Layout tab's palette (a raised
  // quantity adds its pieces there); an export refuses the layout until
  // they are placed.
  for (const WarningStock& stock : jobs) {
    const std::size_t waiting = job::manual_pieces_not_placed(*stock.job);
    if (waiting == 0) continue;
    out.push_back({"pieces_not_placed",
                   with_label(stock.label, std::to_string(waiting) + (waiting == 1 ? " piece" : " pieces") +
                                               " not placed"),
                   {}});
  }

  // A hand placement that overhangs its board: the sheet leaves it out and
  // an export refuses the layout until it is moved onto its board.
  for (const WarningStock& stock : jobs) {
    Result<std::vector<job::OffBoardPiece>, nest::NestError> off = job::off_board_pieces(*stock.job);
    if (!off) return fail(nest_error_to_message(off.error()));
    for (const job::OffBoardPiece& piece : *off)
      out.push_back({"piece_off_board",
                     with_label(stock.label, exporting::with_panel_offset(piece.message, stock.board_offset) +
                                                 ": move it onto its board; the sheet leaves it out and the export "
                                                 "refuses the layout until then"),
                     {}});
  }

  // A depth from the CAM settings as deep as a stock's boards would cut
  // through them where it means to mark.
  for (const WarningStock& stock : jobs) {
    if (stock.job->boards.empty()) continue;
    const double t = stock.params.number("T", 5.0);
    const struct {
      const char* what;
      double depth;
    } depths[] = {{"engrave depth", cam.engrave_depth_mm}, {"fill depth", cam.fill_depth_mm}};
    for (const auto& [what, depth] : depths) {
      if (!(depth >= t)) continue;
      out.push_back({"depth_through_stock",
                     with_label(stock.label, "The " + std::string(what) + " of " + format_display(depth) +
                                                 " mm is as deep as the " + format_display(t) +
                                                 " mm stock or deeper, so it would cut through the board: set it "
                                                 "under " + format_display(t) + " mm in the CAM settings."),
                     {}});
    }
  }

  if (!cam.veneer_tool) {
    for (std::size_t s = 0; s < jobs.size(); ++s) {
      if (s > 0 && jobs[s].job->boards.empty()) continue;
      if (document::machining_settings(jobs[s].params) != document::ScoreEdges::None) {
        out.push_back({"veneer_unscored",
                       "The board's edges are to be scored before the router cuts them, but no veneer tool is chosen "
                       "to score them. Choose a laser tool for the veneer pass, or set Score edges with engraver to "
                       "None.",
                       {}});
        break;
      }
    }
  }

  // A laser burns through or marks a surface; it cannot clear a pocket to a
  // depth, so the pockets of a laser-only stock's boards need a router.
  for (const WarningStock& stock : jobs) {
    if (stock.params.text("MACHINING", "router_laser") != "laser") continue;
    std::string boards;
    std::size_t count = 0;
    for (std::size_t b = 0; b < stock.job->boards.size(); ++b) {
      if (exporting::board_pockets(stock.job->parts, stock.job->boards[b].placements).empty()) continue;
      boards += (boards.empty() ? "" : ", ") + std::to_string(b + 1 + stock.board_offset);
      ++count;
    }
    if (count == 0) continue;
    out.push_back({"pocket_on_laser",
                   with_label(stock.label, (count == 1 ? "Board " + boards + " has" : "Boards " + boards + " have") +
                                               " pockets, which a laser cannot clear to a depth, and the stock is "
                                               "cut on a laser only: clear them on a router before the cut, or "
                                               "leave them out." +
                                               seated_in_pockets(*stock.job, stock.params, items)),
                   {}});
  }

  mark_base::Settings machine;
  if (session.readers.machine) {
    Result<mark_base::Settings> read = session.readers.machine();
    if (!read) return fail(EditFailure::invalid(read.error().message));
    machine = std::move(*read);
  }
  for (const WarningStock& stock : jobs) {
    const mark_base::Settings merged = with_machine_params(machine, stock.params);
    EditResult<std::vector<CamWarning>> found = board_and_decal_warnings(stock, merged, machine, items, item_ids);
    if (!found) return fail(std::move(found.error()));
    for (CamWarning& warning : *found) {
      warning.message = with_label(stock.label, std::move(warning.message));
      out.push_back(std::move(warning));
    }
  }
  // The nest's notes on the pieces: two copies of one part that fit no board
  // say the same, and once is enough. (The repair's findings stay one per
  // thing found, alike or not: they are counted.)
  std::set<std::string> said;
  std::erase_if(out, [&](const CamWarning& warning) {
    return (warning.code == "product_warning" || warning.code == "letters_without_glyph") &&
           !said.insert(warning.message).second;
  });
  return out;
}

std::string cam_warnings_json(const std::vector<CamWarning>& warnings) {
  std::string out = "[";
  for (const CamWarning& warning : warnings) {
    if (out.size() > 1) out += ',';
    out += "{\"code\":";
    api_model::write_json_string(out, warning.code);
    out += ",\"message\":";
    api_model::write_json_string(out, warning.message);
    out += ",\"pack\":";
    if (warning.pack) api_model::write_json_string(out, *warning.pack);
    else out += "null";
    out += '}';
  }
  return out + "]";
}

namespace {

using Clock = std::chrono::steady_clock;

// The route's file warnings (warnings.h), each file read as every request
// reads it (the settings from their cache).
std::vector<CamWarning> kept_file_warnings(const AppState& state) {
  std::vector<CamWarning> out;
  if (state.settings) {
    for (std::string& text : settings_file_warnings(*state.settings))
      out.push_back(CamWarning{"settings_file_unread", std::move(text), std::nullopt});
    for (std::string& text : settings_file_set_aside(*state.settings))
      out.push_back(CamWarning{"settings_value_set_aside", std::move(text), std::nullopt});
  }
  if (!state.library.empty()) {
    Result<StockLibrary, ApiError> library = read_stock_library(stock_library_path_for(state.library));
    if (!library) {
      out.push_back(CamWarning{"stock_library_unread", library.error().message, std::nullopt});
    } else {
      for (std::string& text : library->unread)
        out.push_back(CamWarning{"stock_library_unread", std::move(text), std::nullopt});
    }
  }
  return out;
}

// The warnings once every stock's nest has landed: a stock still nesting is
// awaited through the view frame (no thread held), then the rest looked at
// again, all within one deadline.
service::Response answer_when_landed(std::shared_ptr<DesignSession> session,
                                     std::shared_ptr<const design::Catalog> catalog, Clock::time_point deadline,
                                     std::shared_ptr<const AppState> state) {
  std::optional<std::string> running;
  std::optional<EditFailure> ended;
  {
    std::lock_guard lock(session->mutex);
    for (const auto& [id, slot] : session->state.nest_slots) {
      if (slot.landed() || slot.closed) continue;
      // A slot that has not landed is waited for unless the design closed or
      // the server is stopping: then it never lands, and waiting for it again
      // on every wake would never end.
      std::optional<EditResult<NestedJob>> job = landed_stock_job(*session, id);
      if (job && !*job) {
        ended = job->error();
        break;
      }
      running = id;
      break;
    }
  }
  if (ended) return error_response(api_error_from_edit("invalid_request", *ended));
  if (running) {
    const auto left = std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    return answer_when_stock_landed(
        session, running,
        [session, catalog, deadline, state](DesignSession&) -> Result<service::Response, ApiError> {
          return answer_when_landed(session, catalog, deadline, state);
        },
        left);
  }
  EditResult<std::vector<CamWarning>> warnings = collect_design_warnings(*session, *catalog);
  if (!warnings) return error_response(api_error_from_edit("invalid_request", warnings.error()));
  for (CamWarning& warning : kept_file_warnings(*state)) warnings->push_back(std::move(warning));
  return response_with_content_type(cam_warnings_json(*warnings), "application/json");
}

}  // namespace

service::Response design_warnings_route(const AppState& state, service::Request& request) {
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  return answer_when_landed(std::move(*session), state.catalog.catalog, Clock::now() + kNestWaitLimit,
                            std::make_shared<const AppState>(state));
}

}  // namespace kolvo::server
