// The object names of the menu entries and buttons whose press is one
// `ShellEvents::action` call, in one table so a key cannot be spelt two ways;
// `kActionKeys` lists every key, in the bridge's order.
#pragma once

#include <array>
#include <string_view>

namespace kolvo::ui::action_keys {

inline constexpr char kNew[] = "new";
inline constexpr char kOpen[] = "open";
inline constexpr char kSave[] = "save";
inline constexpr char kSaveAs[] = "save_as";
inline constexpr char kDrillSpoilboard[] = "drill_spoilboard";
inline constexpr char kQuit[] = "quit";
inline constexpr char kPreferences[] = "preferences";
inline constexpr char kSaveComponent[] = "save_component";
inline constexpr char kAddComponent[] = "add_component";
inline constexpr char kDocumentation[] = "documentation";
inline constexpr char kReportBug[] = "report_bug";
inline constexpr char kAbout[] = "about";
inline constexpr char kPacks[] = "packs";
inline constexpr char kAddItem[] = "add_item";
inline constexpr char kAddOrder[] = "add_order";
inline constexpr char kSheetFront[] = "sheet_front";
inline constexpr char kSheetBack[] = "sheet_back";
inline constexpr char kCamReload[] = "cam_reload";
inline constexpr char kExportFiles[] = "export_files";
inline constexpr char kExportJob[] = "export_job";

}  // namespace kolvo::ui::action_keys

namespace kolvo::ui {

inline constexpr std::array<std::string_view, 20> kActionKeys{
    action_keys::kNew,           action_keys::kOpen,          action_keys::kSave,
    action_keys::kSaveAs,        action_keys::kDrillSpoilboard, action_keys::kQuit,
    action_keys::kPreferences,   action_keys::kSaveComponent, action_keys::kAddComponent,
    action_keys::kDocumentation, action_keys::kReportBug,     action_keys::kAbout,
    action_keys::kPacks,         action_keys::kAddItem,       action_keys::kAddOrder,
    action_keys::kSheetFront,    action_keys::kSheetBack,     action_keys::kCamReload,
    action_keys::kExportFiles,   action_keys::kExportJob,
};

}  // namespace kolvo::ui
