// The Setup tab's stocks pane kept in step with the design, and the three
// catalog lists the window loads from the server: the stock library's names,
// the stock settings form (from the "/stock" schema, for both the pane and
// the editor's stock card) and the engraving fonts the decal editor offers.
//
// Each load runs on the quick lane and hands its answer to the Qt thread
// with a weak model handle; a model that is gone ends it silently.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/calls_stock.h"
#include "client/design_view.h"
#include "service/scheduler.h"

namespace kolvo::ui {

struct AppModel;

// Shows the design's stocks ("{name} (default)" first), the selected one
// (a stock just added, else the one selected before, else the first) and
// the library's names, then the stock form once its fields are known.
void refresh_stocks_pane(AppModel& model, const client::DesignView& design);

// Posts the stock library's load; the answer replaces the library names.
void fetch_stock_library(AppModel& model);
// Posts the stock schema's load; its form becomes the pane's and the editor's.
void fetch_stock_schema(AppModel& model);
// Posts the engraving fonts' load; a failure keeps the list as it was, silently.
void fetch_engraving_fonts(AppModel& model);

// Qt thread: what the loads hand back.
void apply_stock_library(const std::weak_ptr<AppModel>& model,
                         client::ClientResult<std::vector<client::LibraryStock>> answer);
void apply_stock_schema(const std::weak_ptr<AppModel>& model, client::ClientResult<std::string> answer);
void apply_engraving_fonts(const std::weak_ptr<AppModel>& model,
                           client::ClientResult<std::vector<std::string>> answer);

// The blocking reads the lane tasks make (any thread).
client::ClientResult<std::vector<client::LibraryStock>> read_stock_library(const client::Client& client);
client::ClientResult<std::vector<std::string>> read_engraving_fonts(const client::Client& client);

}  // namespace kolvo::ui
