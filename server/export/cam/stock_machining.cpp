/*
 * Reads how each stock is to be machined, and compares the chosen tool presets with the machines
 * that run them. The first function takes a stock snapshot, then builds the records under the
 * session lock. The second needs no session: it works on one settings value and a tool list, so it
 * can be run on any record's settings.
 */
#include "server/export/cam/stock_machining.h"

#include <mutex>
#include <utility>

#include "server/cam/quorvane/gateway.h"
#include "server/export/panels/panel_export.h"

namespace kolvo::server {
namespace {

constexpr std::string_view kMachiningKey = "MACHINING";
constexpr std::string_view kThicknessKey = "T";
constexpr std::string_view kMachiningDefault = "router_laser";

// The pointer refers into the caller's list, so it lasts only while that list is unchanged; with
// duplicate ids the first wins.
const CamTool* find_tool(const std::vector<CamTool>& tools, const std::string& preset_id) {
  for (const CamTool& tool : tools)
    if (tool.preset_id == preset_id) return &tool;
  return nullptr;
}

}  // namespace

EditResult<std::vector<StockMachining>> stock_machining_records(DesignSession& session) {
  KOLVO_TRY(const std::vector<document::Stock> stocks, session_stock_list(session));
  std::vector<StockMachining> records;
  records.reserve(stocks.size());
  std::lock_guard lock(session.mutex);
  // The list was fetched before this lock was taken, so the design may have closed in between.
  if (session.state.closed) return fail(EditFailure::design_closed());
  for (const document::Stock& stock : stocks) {
    const std::string machining = stock.params.text(kMachiningKey, kMachiningDefault);
    stock.params.note_read(kMachiningKey);
    stock.params.note_read(kThicknessKey);
    StockMachining record;
    record.settings = api_model::cam_settings_for_stock(session.state.cam, machining);
    record.stock_id = stock.id;
    if (const mark_base::SettingValue* t = stock.params.find(kThicknessKey)) record.thickness = *t;
    record.laser_only = machining == "laser";
    record.router_only = machining == "router";
    records.push_back(std::move(record));
  }
  return records;
}

std::optional<std::string> check_pass_tools(const api_model::CamSettings& cam, const std::vector<CamTool>& tools) {
  struct Pass {
    const char* name;
    // References, not copies: the settings must outlive the table. Both arms of the fill choice
    // below are const lvalues, so no temporary is bound.
    const std::optional<std::string>& tool;
    const std::optional<std::string>& machine;
  };
  const Pass passes[] = {{"engrave", cam.engrave_tool, cam.engrave_machine},
                         {"fill", cam.fill_tool ? cam.fill_tool : cam.engrave_tool, cam.engrave_machine},
                         {"cut", cam.cut_tool, cam.cut_machine}};
  for (const Pass& pass : passes) {
    if (!pass.tool) continue;
    const CamTool* tool = find_tool(tools, *pass.tool);
    if (tool == nullptr) continue;
    const bool laser_tool = tool->kind == "laser";
    // An unset machine counts as the router.
    const bool laser_pass = pass.machine && *pass.machine == "laser";
    // A laser tool on a router cut compares true with false and falls through to the message;
    // equal values mean the tool suits.
    if (laser_tool == laser_pass) continue;
    const std::string kind = laser_tool ? "laser" : "router";
    const std::string machine = laser_pass ? "laser" : "router";
    return "The " + std::string(pass.name) + " tool " + tool->name + " is a " + kind +
           " tool, but Machining puts the " + pass.name + " on the " + machine + ": choose a " + machine +
           " tool for it.";
  }
  return std::nullopt;
}

}  // namespace kolvo::server
