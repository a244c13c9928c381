// The Setup tab's stocks pane, and three lists loaded from the server: the
// stock library's names, the stock settings form (the "/stock" schema, for
// the pane and the editor's stock card) and the decal editor's engraving
// fonts. Loads run on the quick lane and answer on the Qt thread through a
// weak model handle; a model that is gone ends them silently.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/calls_stock.h"
#include "client/design_view.h"
#include "service/scheduler.h"

namespace kolvo::ui {

struct AppModel;

// "{name} (default)" first; selects a stock just added, else the one before,
// else the first; the stock form once its fields are known.
void refresh_stocks_pane(AppModel& model, const client::DesignView& design);

void fetch_stock_library(AppModel& model);
void fetch_stock_schema(AppModel& model);
// A failure keeps the list as it was, silently.
void fetch_engraving_fonts(AppModel& model);

// Qt thread.
void apply_stock_library(const std::weak_ptr<AppModel>& model,
                         client::ClientResult<std::vector<client::LibraryStock>> answer);
void apply_stock_schema(const std::weak_ptr<AppModel>& model, client::ClientResult<std::string> answer);
void apply_engraving_fonts(const std::weak_ptr<AppModel>& model,
                           client::ClientResult<std::vector<std::string>> answer);

// Blocking; any thread.
client::ClientResult<std::vector<client::LibraryStock>> read_stock_library(const client::Client& client);
client::ClientResult<std::vector<std::string>> read_engraving_fonts(const client::Client& client);

}  // namespace kolvo::ui
