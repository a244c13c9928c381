// Which machine runs each pass of a stock, the tool-kind check with each of
// its sentences, the records of a two-stock design read from a real
// session, and a stock's machine chosen through the shared machine check.
#include "server/export/cam/stock_machining.h"

#include <gtest/gtest.h>

#include <variant>

#include "api_model/cam_checks.h"
#include "server/cam/quorvane/gateway.h"
#include "server/export/panels/tests/export_session.h"

namespace kolvo::server {
namespace stock_machining_test {

// Checks how the machining value of a stock assigns a machine to each pass and how that limits the
// tools. cam_settings_for_stock lays the engrave and cut machines over the design's CAM settings,
// and check_pass_tools then compares them with the kind of each chosen preset in the library,
// answering with one sentence or nothing. stock_machining_records gives such settings for every
// stock of a live session, and one of these records goes on to check_cam_machines. The test
// changes session state under the session's mutex and releases it before asking for records.
CamTool tool(std::string preset, std::string name, std::string kind) {
  CamTool t;
  t.preset_id = std::move(preset);
  t.name = std::move(name);
  t.kind = std::move(kind);
  return t;
}

// One laser tool and two router tools of different kinds: the check sorts both "vbit" and
// "flat_end_mill" under router. Its sentences use the name, such as "Flat 3 mm", not the preset
// id.
const std::vector<CamTool> kLibrary = {tool("laser-5w", "Diode 5 W", "laser"), tool("vbit-60", "V-bit 60°", "vbit"),
                                       tool("flat-3", "Flat 3 mm", "flat_end_mill")};

TEST(StockMachining, MachiningGivesEachPassItsMachine) {
  // The value is matched exactly. "Laser" with a capital, an empty text and the unknown "saw" all
  // end as engraving on the laser and cutting on the router, the same as "router_laser".
  const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
      {"router_laser", {"laser", "router"}}, {"router", {"router", "router"}}, {"laser", {"laser", "laser"}},
      {"Laser", {"laser", "router"}},        {"", {"laser", "router"}},         {"saw", {"laser", "router"}}};
  for (const auto& [machining, machines] : cases) {
    const api_model::CamSettings cam = api_model::cam_settings_for_stock(api_model::default_cam_settings(), machining);
    EXPECT_EQ(cam.engrave_machine, machines.first) << machining;
    EXPECT_EQ(cam.cut_machine, machines.second) << machining;
  }
}

TEST(StockMachining, ToolKindCheckTable) {
  struct Case {
    const char* name;
    const char* machining;
    std::optional<std::string> engrave, fill, cut;
    // Empty when the tools pass, otherwise the one sentence expected.
    std::optional<std::string> expected;
  };
  // The fill runs on the engrave machine, so on "router_laser" a V-bit is refused for the fill
  // though the cut is on the router. Without a fill tool the engrave tool is used for it, and a
  // mismatch is then reported once, as the engrave. A preset the library lacks has no kind to
  // compare and passes.
  const Case cases[] = {
      {"default machining, matching tools", "router_laser", "laser-5w", std::nullopt, "flat-3", std::nullopt},
      {"a laser preset engraving on a router stock", "router", "laser-5w", std::nullopt, "flat-3",
       "The engrave tool Diode 5 W is a laser tool, but Machining puts the engrave on the router: choose a router "
       "tool for it."},
      {"a V-bit cutting on a laser stock", "laser", "laser-5w", std::nullopt, "vbit-60",
       "The cut tool V-bit 60° is a router tool, but Machining puts the cut on the laser: choose a laser tool for "
       "it."},
      {"a laser cut tool on the default machining", "router_laser", std::nullopt, std::nullopt, "laser-5w",
       "The cut tool Diode 5 W is a laser tool, but Machining puts the cut on the router: choose a router tool for "
       "it."},
      {"a router fill tool beside a laser engrave tool", "router_laser", "laser-5w", "vbit-60", "flat-3",
       "The fill tool V-bit 60° is a router tool, but Machining puts the fill on the laser: choose a laser tool for "
       "it."},
      {"the engrave pass speaks before the fill it stands in for", "router", "laser-5w", std::nullopt, std::nullopt,
       "The engrave tool Diode 5 W is a laser tool, but Machining puts the engrave on the router: choose a router "
       "tool for it."},
      {"the fill falls back to the engrave tool", "router", "vbit-60", std::nullopt, "flat-3", std::nullopt},
      {"a cut tool the library lacks passes", "laser", std::nullopt, std::nullopt, "gone-9", std::nullopt},
      {"no tools at all", "laser", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_model::CamSettings cam = api_model::default_cam_settings();
    cam.engrave_tool = c.engrave;
    cam.fill_tool = c.fill;
    cam.cut_tool = c.cut;
    // The stock's machines must be laid over the settings first, because the check reads them from
    // there.
    EXPECT_EQ(check_pass_tools(api_model::cam_settings_for_stock(cam, c.machining), kLibrary), c.expected);
  }
  // A fill tool of its own, without an engrave tool, is checked as the fill.
  api_model::CamSettings cam = api_model::default_cam_settings();
  cam.fill_tool = "laser-5w";
  EXPECT_EQ(check_pass_tools(api_model::cam_settings_for_stock(cam, "router"), kLibrary),
            "The fill tool Diode 5 W is a laser tool, but Machining puts the fill on the router: choose a router "
            "tool for it.");
}

TEST(StockMachining, RecordsOfATwoStockDesign) {
  testing::ExportSession s(testing::board_params(400, 300, "router"));
  {
    // The block ends the lock before the records are read, which leaves stock_machining_records
    // free to take the mutex itself.
    std::lock_guard lock(s.session->mutex);
    document::ParamSet laser;  // no T, no MACHINING: the defaults
    laser.insert_or_assign("SHEET_W", 300.0);
    // The added stocks follow the session's first one, so their records come at index 1 and 2.
    s.session->state.stocks.others.push_back({"thin", "Thin", testing::board_settings(300, 200, "laser")});
    s.session->state.stocks.others.push_back({"plain", "Plain", params_to_map(laser)});
    // Tools and machine are set once for the whole design and must turn up in the stock's record,
    // while the engrave and cut machines come from that stock's own settings.
    s.session->state.cam.cut_tool = "flat-3";
    s.session->state.cam.machine = "m2";
  }
  const auto records = stock_machining_records(*s.session);
  ASSERT_TRUE(records) << records.error().text();
  ASSERT_EQ(records->size(), 3u);
  const StockMachining& first = (*records)[0];
  EXPECT_EQ(first.stock_id, "stock-1");
  EXPECT_EQ(first.thickness, mark_base::SettingValue(6.0));
  EXPECT_EQ(first.settings.engrave_machine, "router");
  EXPECT_EQ(first.settings.cut_machine, "router");
  // True only when both passes run on the router; laser_only is its counterpart for the laser.
  EXPECT_TRUE(first.router_only);
  EXPECT_FALSE(first.laser_only);
  EXPECT_EQ(first.settings.cut_tool, "flat-3");
  EXPECT_EQ(first.settings.machine, "m2");
  const StockMachining& thin = (*records)[1];
  EXPECT_EQ(thin.stock_id, "thin");
  EXPECT_TRUE(thin.laser_only);
  EXPECT_EQ(thin.settings.cut_machine, "laser");
  const StockMachining& plain = (*records)[2];
  // No thickness parameter was set, and the record says so with an empty value instead of filling
  // one in.
  EXPECT_EQ(plain.thickness, std::nullopt);
  EXPECT_EQ(plain.settings.engrave_machine, "laser");
  EXPECT_EQ(plain.settings.cut_machine, "router");
  // Engraving on the laser and cutting on the router makes the stock neither laser only nor router
  // only.
  EXPECT_FALSE(plain.laser_only || plain.router_only);

  // A stock's machine: the saved one or a warning, never another.
  const std::vector<api_model::CamMachine> machines = {{"m1", "Router", true, true, false, true},
                                                       {"m3", "Laser", true, false, true, false}};
  // The saved machine m2 is not among m1 and m3. The answer is a warning naming m2, even though
  // other machines are there to choose.
  const api_model::MachineChoice choice = api_model::check_cam_machines(thin.settings, machines);
  ASSERT_TRUE(std::holds_alternative<api_model::CamWarning>(choice));
  EXPECT_EQ(std::get<api_model::CamWarning>(choice).message,
            "Quorvane has no machine m2 — choose one of its machines.");
  // Works on a copy, so the record keeps its saved machine. With none saved, the check may pick
  // one itself.
  api_model::CamSettings unnamed = thin.settings;
  unnamed.machine.reset();
  const api_model::MachineChoice picked = api_model::check_cam_machines(unnamed, machines);
  // The pick is a pointer and not a copy of the machine, so the list has to outlive the choice.
  ASSERT_TRUE(std::holds_alternative<const api_model::CamMachine*>(picked));
  EXPECT_EQ(std::get<const api_model::CamMachine*>(picked)->id, "m1");

  {
    // The flag is part of the session's shared state, so it is set under the mutex like the stocks
    // above.
    std::lock_guard lock(s.session->mutex);
    s.session->state.closed = true;
  }
  // A closed design gives the failure instead of its records, although its stocks are still in the
  // state.
  const auto closed = stock_machining_records(*s.session);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), EditFailure::design_closed());
}

}  // namespace stock_machining_test
}  // namespace kolvo::server
