// The Export tab's CAM controls as edits of the design's CAM settings: each
// report decoded into one `CamEdit`; the derived settings written when they
// differ from those last sent. Export options and the board choice stay in
// the pane and travel with the next export only.
//
// Qt thread. The pane's lock is held while deriving, never across the write,
// a view call or a log record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api_model/cam_machine.h"
#include "api_model/cam_settings.h"
#include "api_model/cam_tool.h"

namespace kolvo::ui {

struct AppModel;

// The four passes, in the order the tab's laser rows show them.
enum class CamPass : std::uint8_t { Veneer = 0, Engrave = 1, Fill = 2, Cut = 3 };
enum class CamFlag : std::uint8_t {
  ScoreOutlines = 0,
  OutlineFilled = 1,
  Tabs = 2,
  Pocket = 3,
  PocketTabbed = 4,
  FillBeamCompensation = 5,
};
enum class CamNumber : std::uint8_t {
  TabSize = 0,
  CutPass = 1,
  Ramp = 2,
  PocketThreshold = 3,
  FillDepth = 4,
  ScoreDepth = 5,
};
enum class ExportOption : std::uint8_t { Models = 0, Printed = 1, Guides = 2 };

struct CamEdit {
  struct Material {
    std::int32_t index = 0;
  };
  struct Machine {
    std::int32_t index = 0;
  };
  struct Tool {
    CamPass pass = CamPass::Veneer;
    std::int32_t index = 0;
  };
  struct Flag {
    CamFlag flag = CamFlag::ScoreOutlines;
    bool on = false;
  };
  struct Number {
    CamNumber number = CamNumber::TabSize;
    double value = 0.0;
  };
  struct FillMode {
    bool vcarve = false;
  };
  struct EntryMode {
    std::int32_t index = 0;
  };
  struct Laser {
    CamPass pass = CamPass::Veneer;
    std::int32_t power_percent = 0;
    double speed = 0.0;
  };
  struct Panel {
    std::int32_t index = 0;
  };
  struct Export {
    ExportOption option = ExportOption::Models;
    bool on = false;
  };
  struct Unknown {};
  using Value = std::variant<Unknown, Material, Machine, Tool, Flag, Number, FillMode, EntryMode, Laser, Panel, Export>;
  Value value;

  bool unknown() const { return std::holds_alternative<Unknown>(value); }
};

// "veneer"/"veneer_tool", "engrave"/"engrave_tool", "fill"/"fill_tool",
// "cut"/"cut_tool".
std::optional<CamPass> tool_slot_from_key(std::string_view key);

// Keys compared byte for byte. A negative combo index, the two machine-kind
// combos and any other key are unknown.
CamEdit cam_choice_edit(std::string_view key, std::int32_t index);
CamEdit cam_flag_edit(std::string_view key, bool on);
CamEdit cam_number_edit(std::string_view key, double value);
CamEdit cam_laser_edit(std::string_view key, std::int32_t power_percent, double speed);

inline constexpr std::string_view kExportEventsLogTarget = "kolvo_qt::events::cam";
inline constexpr std::string_view kUnknownCamControl = "the Export tab reported an unknown control: ";

// The edit applied, the tools kept only where they suit pass and machine,
// normalised, the material from `material` (the filter the lists last
// offered were built with; indexes are into those lists). Panel, export
// option, material choice and unknown edits change nothing here.
api_model::CamSettings cam_settings_after(const api_model::CamSettings& current, const CamEdit& edit,
                                          const std::vector<api_model::CamTool>& tools,
                                          const std::vector<api_model::CamMachine>& machines,
                                          const std::optional<std::string>& material);

// An unknown edit is only logged (warn, kolvo_qt::events::cam). Nothing
// without an Export pane or a current design. Panel and export options
// change the pane and rebuild its view; others send the derived settings
// (`send_cam_settings`) unless equal to those last sent.
void apply_cam_edit(AppModel& model, const CamEdit& edit, std::string_view key);

}  // namespace kolvo::ui
