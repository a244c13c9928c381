#include "ui/app/panes/sheet_pane.h"

#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "api_model/json_reader.h"
#include "client/calls_stock.h"
#include "client/decode.h"
#include "ui/app/pane_requests.h"
#include "ui/core/sheet_drawing.h"

namespace kolvo::ui {
namespace {

// Fits the held drawing into the viewport when a fit is pending and every
// size is known; the caller holds the lock.
void fit_if_pending(SheetPane& sheet) {
  if (!sheet.drawing || !sheet.fit_pending) return;
  const double width = sheet.viewport_width, height = sheet.viewport_height;
  const double drawing_width = sheet.drawing->total_width, drawing_length = sheet.drawing->total_length;
  if (!(width > 0 && height > 0 && drawing_width > 0 && drawing_length > 0)) return;
  sheet.fit_pending = false;
  sheet.zoom = kFitMargin * std::min(width / drawing_width, height / drawing_length);
  sheet.pan_x = (width - drawing_width * sheet.zoom) * 0.5;
  sheet.pan_y = (height - drawing_length * sheet.zoom) * 0.5;
}

bool same_drawing_options(const SheetDrawingOptions& a, const SheetDrawingOptions& b) {
  return a.tab_points == b.tab_points && a.board_width == b.board_width && a.board_length == b.board_length &&
         a.flagged_boards == b.flagged_boards && a.board_spacing == b.board_spacing &&
         a.render_sizes == b.render_sizes && a.cut_on_laser == b.cut_on_laser &&
         a.engrave_on_laser == b.engrave_on_laser;
}

// Without a way to start the fetch, the marks are settled so that no fetch
// seems to run for ever.
void start_fetch_or_settle(SheetPane& sheet) {
  if (sheet.start_fetch) {
    sheet.start_fetch();
    return;
  }
  std::lock_guard guard(sheet.lock);
  sheet.fetch_in_flight = false;
  sheet.fetch_again = false;
}

// A number, or null as 0.
Result<double> coordinate(api_model::JsonReader& in) {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind == api_model::JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return 0.0;
  }
  return in.read_number();
}

Result<SheetPoint> tab_point(api_model::JsonReader& in) {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  SheetPoint point{0.0, 0.0};
  if (kind == api_model::JsonKind::Array) {
    KOLVO_TRY_STATUS(in.begin_array());
    for (int i = 0;; ++i) {
      KOLVO_TRY(bool more, in.next_element());
      if (!more) break;
      if (i >= 2) return in.fail_here("invalid length, expected a point [x, y]");
      KOLVO_TRY(double value, coordinate(in));
      (i == 0 ? point.first : point.second) = value;
    }
    return point;
  }
  if (kind != api_model::JsonKind::Object) return in.invalid_type("a point");
  KOLVO_TRY_STATUS(in.begin_object());
  bool seen_x = false, seen_y = false;
  while (true) {
    KOLVO_TRY(std::optional<std::string> key, in.next_key());
    if (!key) break;
    if (*key == "x" || *key == "y") {
      bool& seen = *key == "x" ? seen_x : seen_y;
      if (seen) return in.fail_at(in.key_offset(), "duplicate field `" + *key + "`");
      seen = true;
      KOLVO_TRY(double value, coordinate(in));
      (*key == "x" ? point.first : point.second) = value;
    } else {
      KOLVO_TRY_STATUS(in.skip_value());
    }
  }
  return point;
}

std::string runs_text(const std::vector<std::int32_t>& numbers) {
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  for (std::int32_t n : numbers) {
    if (n < 0) continue;
    if (!runs.empty() && static_cast<std::int64_t>(runs.back().second) + 1 == n) {
      runs.back().second = n;
    } else {
      runs.emplace_back(n, n);
    }
  }
  std::string out;
  for (const auto& [first, last] : runs) {
    if (!out.empty()) out += ", ";
    if (first == last) {
      out += std::to_string(first);
    } else if (last == first + 1) {
      out += std::to_string(first) + ", " + std::to_string(last);
    } else {
      out += std::to_string(first) + "\u2013" + std::to_string(last);
    }
  }
  return out;
}

std::string not_negative(std::int32_t n) { return std::to_string(std::max(n, 0)); }

// The polylines of a flattened path moved by its offset; a polyline of
// fewer than two numbers becomes empty and an odd last number is dropped.
std::vector<PathPolyline> placed_polylines(const std::vector<PathPolyline>& lines, double dx, double dy) {
  std::vector<PathPolyline> out;
  out.reserve(lines.size());
  for (const PathPolyline& line : lines) {
    PathPolyline moved;
    if (line.size() >= 2) {
      moved.resize(line.size() & ~std::size_t{1});
      for (std::size_t i = 0; i < moved.size(); i += 2) {
        moved[i] = line[i] + dx;
        moved[i + 1] = line[i + 1] + dy;
      }
    }
    out.push_back(std::move(moved));
  }
  return out;
}

// The cached level to draw for `level`: itself, else the nearest within 63
// levels, the finer one first on a tie.
std::optional<std::int32_t> nearest_cached(const SheetLevelCache& cache, std::int32_t level) {
  if (cache.contains(level)) return level;
  for (std::int64_t d = 1; d <= 63; ++d) {
    for (std::int64_t candidate : {level + d, level - d}) {
      if (candidate < INT32_MIN || candidate > INT32_MAX) continue;
      if (cache.contains(static_cast<std::int32_t>(candidate))) return static_cast<std::int32_t>(candidate);
    }
  }
  return std::nullopt;
}

// Stores a flattening of the sheet held; the levels about the zoom shown and
// the one drawn stay, the others go least recently used first.
void cache_level(SheetPane& sheet, std::int32_t level, FlattenedSheet flat) {
  const std::int32_t current = detail_level(sheet.zoom);
  const std::optional<std::int32_t> shown = sheet.shown_level;
  sheet.level_cache.insert_or_assign(level, std::move(flat), [current, shown](std::int32_t candidate) {
    return (candidate >= current - 1 && candidate <= current + 1) || shown == candidate;
  });
}

// Neither pane's lock is held by the caller.
bool manual_layout_shown(const SheetPane& sheet) {
  std::shared_ptr<LayoutPane> layout;
  {
    std::lock_guard guard(sheet.lock);
    layout = sheet.layout_hook.lock();
  }
  if (!layout) return false;
  std::lock_guard guard(layout->lock);
  return layout->layout && layout->layout->mode == "manual";
}

// `call` on a thread of its own; no future (the caller then calls it itself)
// when no thread can be started.
template <class Call>
auto alongside(Call call) -> std::future<decltype(call())> {
  try {
    return std::async(std::launch::async, std::move(call));
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace

Result<std::vector<SheetPoint>> decode_tab_points(std::string_view body) {
  api_model::JsonReader in(body);
  std::vector<SheetPoint> points;
  KOLVO_TRY_STATUS(in.begin_array());
  while (true) {
    KOLVO_TRY(bool more, in.next_element());
    if (!more) break;
    KOLVO_TRY(SheetPoint point, tab_point(in));
    points.push_back(point);
  }
  KOLVO_TRY_STATUS(in.finish());
  return points;
}

client::ClientResult<FetchedSheet> fetch_sheet(const client::Client& client, const std::string& design_id, bool tabs,
                                               bool back) {
  // The front face (and its tabs) is asked for alongside the sizing: each
  // answer waits for the same nest on the server, so asking one after the
  // other only adds their exchanges up. The back face is known to exist only
  // from the sizing.
  const std::string tabs_path = client::stock_scoped_path(client, design_id, "/tabs");
  std::future<client::ClientResult<std::string>> front;
  std::future<client::ClientResult<client::Answer>> tab_answer;
  if (!back) {
    front = alongside([&client, &design_id] { return client::sheet_svg(client, design_id); });
    if (tabs) tab_answer = alongside([&client, &tabs_path] { return client.request("GET", tabs_path); });
  }
  // Waits for both before any return: they use the client and the names.
  client::ClientResult<client::SizingReport> sized = client::sizing(client, design_id);
  std::optional<client::ClientResult<std::string>> front_text;
  if (front.valid()) front_text.emplace(front.get());
  std::optional<client::ClientResult<client::Answer>> tabs_read;
  if (tab_answer.valid()) tabs_read.emplace(tab_answer.get());
  if (!sized) return client::client_failure(std::move(sized.error()));
  client::SizingReport sizing = std::move(*sized);
  FetchedSheet fetched;
  fetched.back = back && !sizing.back_boards.empty();
  client::ClientResult<std::string> text =
      fetched.back ? client.get_text(client::stock_scoped_path(client, design_id, "/sheet?face=back"))
      : front_text ? std::move(*front_text)
                   : client::sheet_svg(client, design_id);
  if (!text) return client::client_failure(std::move(text.error()));
  Result<SvgSheet> sheet = parse_svg_sheet(*text);
  if (!sheet) return client::client_failure(client::ClientError::transport("failed to parse the SVG sheet: " +
                                                                         sheet.error().message));
  fetched.sheet = std::move(*sheet);
  fetched.sizing = std::move(sizing);
  if (!fetched.back && tabs) {
    client::ClientResult<client::Answer> read = tabs_read ? std::move(*tabs_read) : client.request("GET", tabs_path);
    KOLVO_TRY(client::Answer answer, std::move(read));
    Result<std::vector<SheetPoint>> points = decode_tab_points(answer.body);
    if (!points) return client::client_failure(client::not_decoded(tabs_path, answer.status, points.error().message));
    fetched.tabs = std::move(*points);
  }
  return fetched;
}

SheetDrawingOptions sheet_drawing_settings(const SheetPane& sheet) {
  SheetDrawingOptions options;
  options.board_width = sheet.sheet_w;
  options.board_length = sheet.sheet_l;
  options.board_spacing = kBoardSpacing;
  options.render_sizes = kTabMarker;
  options.cut_on_laser = sheet.cut_by_laser;
  options.engrave_on_laser = sheet.engrave_by_laser;
  return options;
}

SheetDrawingOptions fetched_drawing_options(SheetDrawingOptions base, const FetchedSheet& fetched) {
  base.tab_points = fetched.tabs;
  base.flagged_boards.clear();
  for (std::int32_t board : fetched.sizing.back_boards)
    if (board >= 0) base.flagged_boards.insert(board);
  return base;
}

service::Task sheet_fetch_task(SheetFetchRequest request) {
  return [request = std::move(request)]() mutable {
    client::ClientResult<FetchedSheet> result =
        fetch_sheet(request.client, request.design_id, request.tabs_enabled, request.back_face);
    if (result) {
      PreparedSheet prepared;
      prepared.options = fetched_drawing_options(request.drawing, *result);
      prepared.drawing = build_sheet_drawing(result->sheet, prepared.options);
      prepared.level = request.level;
      prepared.flat = flatten_sheet_paths(prepared.drawing.paths, request.level);
      result->prepared = std::move(prepared);
    }
    (*request.ui_executor)([weak = request.sheet, design_id = request.design_id, result = std::move(result)]() mutable {
      if (std::shared_ptr<SheetPane> sheet = weak.lock()) finish_fetch(*sheet, design_id, std::move(result));
    });
  };
}

std::string sheet_summary_text(const client::SizingReport& sizing, bool manual_layout) {
  std::string text = not_negative(sizing.parts) + " parts \u00B7 " + not_negative(sizing.pieces) + " pieces";
  if (!sizing.board_use.empty()) {
    text += sizing.board_use.size() == 1 ? " \u00B7 board" : " \u00B7 boards";
    for (double share : sizing.board_use) {
      const double percent = std::round(share * 100);  // half away from zero
      text += " " + std::to_string(static_cast<long long>(std::isfinite(percent) ? percent : 0)) + "%";
    }
  }
  if (const std::string runs = runs_text(sizing.back_boards); !runs.empty()) text += " \u00B7 two-sided " + runs;
  if (!sizing.fits && manual_layout) {
    text += " \u00B7 \u26A0 " + not_negative(sizing.unplaced) + (sizing.unplaced == 1 ? " piece" : " pieces") +
            " not placed";
  } else if (!sizing.fits) {
    text += " \u00B7 \u26A0 " + not_negative(sizing.unplaced) + " don't fit";
  }
  return text;
}

void finish_fetch(SheetPane& sheet, const std::string& design_id, client::ClientResult<FetchedSheet> result) {
  [&] {
    if (!result) {
      const client::ClientError& error = result.error();
      if (sheet.access->current_design_id() != design_id) return;
      if (error.status != 404) sheet.access->show_status("Error: " + error.message);
      // Nothing of this design was installed: the summary's
      // "Nesting parts…" is taken back, as no nest is coming.
      bool installed = false;
      {
        std::lock_guard guard(sheet.lock);
        installed = sheet.content_current;
      }
      if (!installed) sheet.view->set_sheet_summary("", true);
      return;
    }
    // An open of this window is on its way and its answer asks for its own
    // sheet, so this one is passed over (the summary keeps saying the next
    // design is being nested), owed to the design shown should the open fail.
    if (sheet.access->opens_in_flight() != 0) {
      std::lock_guard guard(sheet.lock);
      sheet.sheet_owed = true;
      return;
    }
    const bool still_shown = sheet.access->current_design_id() == design_id;
    FetchedSheet& fetched = *result;
    bool overtaken = false;
    // What the new sheet replaces, and the text it was read from, are let go
    // on the flattening lane: thousands of paths and polylines freed here
    // are milliseconds the new sheet's first frame would wait for.
    struct Replaced {
      std::shared_ptr<const SheetDrawing> drawing;
      std::shared_ptr<const std::vector<DrawnPath>> geometry;
      std::optional<SheetLevelCache> levels;
      SvgSheet read;
    };
    auto replaced = std::make_unique<Replaced>();
    {
      std::lock_guard guard(sheet.lock);
      // A newer state is wanted: this one is dropped unseen while a sheet of
      // the design is shown; while none is yet, its boards are drawn now,
      // and the next fetch follows at once.
      overtaken = sheet.fetch_again;
      if (overtaken && (sheet.content_current || !still_shown)) return;
      const SheetDrawingOptions options = fetched_drawing_options(sheet_drawing_settings(sheet), fetched);
      std::optional<PreparedSheet> prepared = std::move(fetched.prepared);
      if (prepared && !same_drawing_options(prepared->options, options)) prepared.reset();
      SheetDrawing drawing = prepared ? std::move(prepared->drawing) : build_sheet_drawing(fetched.sheet, options);
      sheet.back_shown = fetched.back;
      replaced->drawing = std::move(sheet.drawing);
      replaced->geometry = std::move(sheet.geometry);
      replaced->read = std::move(fetched.sheet);
      sheet.drawing = std::make_shared<const SheetDrawing>(std::move(drawing));
      sheet.geometry = std::shared_ptr<const std::vector<DrawnPath>>(sheet.drawing, &sheet.drawing->paths);
      sheet.content_current = true;
      if (!sheet.view_moved) sheet.fit_pending = true;
      fit_if_pending(sheet);
      ++sheet.generation;
      replaced->levels.emplace(std::exchange(sheet.level_cache, new_sheet_level_cache()));
      sheet.pending_levels.clear();
      const std::int32_t level = detail_level(sheet.zoom);
      cache_level(sheet, level,
                  prepared && prepared->level == level ? std::move(prepared->flat)
                                                       : flatten_sheet_paths(*sheet.geometry, level));
      sheet.shown_level.reset();
    }
    sheet.access->lane(LaneKind::SheetFlatten)([replaced = std::move(replaced)] {});
    redraw_sheet(sheet);
    send_board_frames(sheet);
    refresh_placements(sheet);
    const client::SizingReport& sizing = fetched.sizing;
    const bool manual = manual_layout_shown(sheet);
    sheet.view->set_sheet_summary(sheet_summary_text(sizing, manual), sizing.fits);
    sheet.view->set_sheet_face(fetched.back ? 1 : 0, !sizing.back_boards.empty());
    // The status line is the newest state's to settle: a sheet overtaken by
    // a request ends no work and warns of nothing.
    if (overtaken) return;
    // The new sheet ends the work a line said was under way and the pane's
    // own warning when the pieces fit again; what happened ("Saved …",
    // "Opened …") stays until a newer message replaces it.
    sheet.access->withdraw_working_status();
    // Pieces waiting to be placed by hand are no nest that failed.
    if (sizing.fits || manual)
      sheet.access->withdraw_status(std::string(kPiecesDontFit));
    else
      sheet.access->show_status(std::string(kPiecesDontFit));
  }();
  if (settle_sheet_fetch(sheet)) start_fetch_or_settle(sheet);
}

std::shared_ptr<PointerHandler> pointer_handler(SheetPane& sheet) {
  std::lock_guard guard(sheet.lock);
  if (sheet.back_shown) return nullptr;
  return sheet.pointer_target.lock();
}

void send_zoom(SheetPane& sheet) {
  double zoom = 0;
  {
    std::lock_guard guard(sheet.lock);
    zoom = sheet.zoom;
  }
  if (std::shared_ptr<PointerHandler> handler = pointer_handler(sheet)) handler->set_zoom(zoom);
}

void send_board_frames(SheetPane& sheet) {
  BoardFrames frames;
  {
    std::lock_guard guard(sheet.lock);
    if (!sheet.drawing) return;
    for (const BoardShift& shift : sheet.drawing->shifts) frames.board_origins.emplace_back(shift.new_x, shift.new_y);
    frames.board_width = sheet.drawing->board_width;
    frames.board_length = sheet.drawing->board_length;
  }
  if (std::shared_ptr<PointerHandler> handler = pointer_handler(sheet)) handler->set_board_frames(frames);
}

void redraw_sheet(SheetPane& sheet) {
  std::optional<SheetModel> model;
  SheetTransform transform;
  std::vector<std::int32_t> to_flatten;
  std::shared_ptr<const std::vector<DrawnPath>> geometry;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(sheet.lock);
    transform = {sheet.zoom, sheet.pan_x, sheet.pan_y};
    const std::int32_t level = detail_level(sheet.zoom);
    const std::optional<std::int32_t> chosen = nearest_cached(sheet.level_cache, level);
    if (chosen) sheet.level_cache.touch(*chosen);
    if (!chosen) {
      sheet.shown_level.reset();
    } else if (sheet.shown_level != chosen) {
      sheet.shown_level = chosen;
      if (sheet.drawing) {
        const SheetDrawing& drawing = *sheet.drawing;
        const FlattenedSheet& flat = sheet.level_cache.at(*chosen);
        const std::size_t n = std::min(flat.polylines.size(), drawing.paths.size());
        const SheetSelection& selection = sheet.selection;
        model.emplace();
        model->items.reserve(n + 1);
        for (std::size_t i = 0; i < n; ++i) {
          const DrawnPath& path = drawing.paths[i];
          const bool highlighted =
              selection.item_index && classes_select(path.class_text, *selection.item_index, selection.part);
          model->items.push_back({placed_polylines(flat.polylines[i], path.dx, path.dy),
                                  highlighted ? kHighlightColour : path.colour, path.filled});
        }
        if (selection.item_index && selection.part) {
          std::vector<PathPolyline> arrows =
              to_board_frames(selection_arrows(sheet.placements, *selection.part, *selection.item_index),
                              drawing.shifts, drawing.board_width, drawing.board_length, sheet.back_shown);
          if (!arrows.empty()) model->items.push_back({std::move(arrows), kHighlightColour, false});
        }
        model->boards = drawing.boards;
        model->tabs = drawing.tab_points;
        model->tab_marker = drawing.render_sizes;
      }
    }
    if (sheet.drawing) {
      to_flatten = levels_to_prepare({level, level + 1, level - 1}, sheet.level_cache, sheet.pending_levels);
      geometry = sheet.geometry;
      generation = sheet.generation;
    }
  }
  if (model) sheet.view->set_sheet_drawing(std::move(*model));
  sheet.view->set_sheet_transform(transform);
  send_zoom(sheet);
  if (to_flatten.empty()) return;
  const service::Executor lane = sheet.access->lane(LaneKind::SheetFlatten);
  for (std::int32_t level : to_flatten) {
    lane(flatten_level(geometry, level, generation, sheet.self, sheet.access->ui_executor()));
  }
}

service::Task flatten_level(std::shared_ptr<const std::vector<DrawnPath>> geometry, std::int32_t level,
                            std::uint64_t generation, std::weak_ptr<SheetPane> sheet,
                            std::shared_ptr<const service::Executor> ui_executor) {
  return [geometry = std::move(geometry), level, generation, sheet = std::move(sheet),
          ui_executor = std::move(ui_executor)]() mutable {
    FlattenedSheet flat = flatten_sheet_paths(*geometry, level);
    (*ui_executor)([sheet = std::move(sheet), generation, level, flat = std::move(flat)]() mutable {
      if (std::shared_ptr<SheetPane> live = sheet.lock()) store_level(*live, generation, level, std::move(flat));
    });
  };
}

void store_level(SheetPane& sheet, std::uint64_t generation, std::int32_t level, FlattenedSheet flat) {
  {
    std::lock_guard guard(sheet.lock);
    if (generation != sheet.generation) return;
    sheet.pending_levels.erase(level);
    cache_level(sheet, level, std::move(flat));
  }
  redraw_sheet(sheet);
}

void select_on_sheet(SheetPane& sheet, SheetSelection selection) {
  {
    std::lock_guard guard(sheet.lock);
    // Every design answer tells the sheet the selection again; the same
    // selection keeps the model shown (a new one would be built and
    // uploaded only to draw the same).
    if (sheet.selection != selection) {
      sheet.selection = std::move(selection);
      sheet.shown_level.reset();
    }
  }
  redraw_sheet(sheet);
  refresh_placements(sheet);
}

void refresh_placements(SheetPane& sheet) {
  bool part_named = false;
  {
    std::lock_guard guard(sheet.lock);
    part_named = sheet.selection.item_index && sheet.selection.part;
  }
  const std::optional<std::string> design_id = sheet.access->current_design_id();
  if (!design_id || !part_named) {
    std::lock_guard guard(sheet.lock);
    sheet.placements.clear();
    return;
  }
  {
    std::lock_guard guard(sheet.lock);
    if (sheet.placements_in_flight) {
      sheet.placements_again = true;
      return;
    }
    sheet.placements_in_flight = true;
  }
  const client::Client bound =
      sheet.client.for_stock(api_model::optional_id<client::StockId>(sheet.access->selected_stock_id()));
  sheet.access->lane(LaneKind::Sheet)(fetch_placements(bound, *design_id, sheet.self, sheet.access->ui_executor()));
}

service::Task fetch_placements(client::Client client, std::string design_id, std::weak_ptr<SheetPane> sheet,
                               std::shared_ptr<const service::Executor> ui_executor) {
  return [client = std::move(client), design_id = std::move(design_id), sheet = std::move(sheet),
          ui_executor = std::move(ui_executor)]() mutable {
    client::ClientResult<std::vector<client::PartPlacement>> result = client::placements(client, design_id);
    (*ui_executor)([sheet = std::move(sheet), design_id = std::move(design_id), result = std::move(result)]() mutable {
      if (std::shared_ptr<SheetPane> live = sheet.lock()) apply_placements(*live, design_id, std::move(result));
    });
  };
}

void apply_placements(SheetPane& sheet, const std::string& design_id,
                      client::ClientResult<std::vector<client::PartPlacement>> result) {
  bool again = false;
  {
    std::lock_guard guard(sheet.lock);
    again = sheet.placements_again;
    sheet.placements_again = false;
    sheet.placements_in_flight = false;
  }
  // Asked for again meanwhile: this answer is older than the next one's.
  if (again) {
    refresh_placements(sheet);
    return;
  }
  // Placements of a design no longer shown would put arrows on the wrong
  // sheet; the current design's own refresh brings its placements.
  if (sheet.access->current_design_id() != design_id) return;
  std::vector<client::PartPlacement> placements;
  if (result) {
    placements = std::move(*result);
  } else if (result.error().status != 404) {
    sheet.access->show_status("Error: " + result.error().message);
  }
  {
    std::lock_guard guard(sheet.lock);
    // Placements read again after a fetch of the same nest are those drawn:
    // the model shown stays.
    if (sheet.placements != placements) {
      sheet.placements = std::move(placements);
      sheet.shown_level.reset();
    }
  }
  redraw_sheet(sheet);
}

void sheet_viewport_resized(SheetPane& sheet, double width, double height) {
  {
    std::lock_guard guard(sheet.lock);
    sheet.viewport_width = width;
    sheet.viewport_height = height;
    fit_if_pending(sheet);
  }
  redraw_sheet(sheet);
}

void fetch_owed_sheet(SheetPane& sheet) {
  // Another open still in flight settles it in turn.
  if (sheet.access->opens_in_flight() != 0) return;
  {
    std::lock_guard guard(sheet.lock);
    if (!sheet.sheet_owed) return;
    sheet.sheet_owed = false;
    if (sheet.fetch_in_flight) {
      sheet.fetch_again = true;
      return;
    }
    sheet.fetch_in_flight = true;
  }
  start_fetch_or_settle(sheet);
}

void show_sheet_face(SheetPane& sheet, bool back) {
  {
    std::lock_guard guard(sheet.lock);
    sheet.back_face = back;
    if (sheet.fetch_in_flight) {
      sheet.fetch_again = true;
      return;
    }
    sheet.fetch_in_flight = true;
  }
  start_fetch_or_settle(sheet);
}

}  // namespace kolvo::ui
