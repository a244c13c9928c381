#include "server/export/job/job_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "api_model/cam_checks.h"
#include "base/cancellation.h"
#include "base/log.h"
#include "base/unicode.h"
#include "document/settings/settings_validation.h"
#include "export/panels/tab_warnings.h"
#include "export/panels/tabbed_panels.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/export/cam/send_plan.h"
#include "server/export/cam/send_settings.h"
#include "server/export/cam/stock_machining.h"
#include "server/export/folder/previous_export.h"
#include "server/export/job/job_files.h"
#include "server/export/panels/export_snapshot.h"
#include "server/export/panels/panel_export.h"
#include "server/export/panels/pin_checks.h"
#include "server/export/text/panel_texts.h"
#include "server/export/writers/export_writers.h"

namespace kolvo::server {

namespace {

using Failure = Unexpected<ApiError>;

ApiError not_exported(const std::optional<std::string>& folder, const std::string& reason) {
  return api_error("not_exported", "failed to export into " + unicode::lossy_utf8(folder.value_or("")) + ": " + reason);
}

// The reason a preparation failed, followed by every step of its undo that
// failed too: the folder may then hold the previous export only in part, and
// the user has to know. Each undo failure is logged as well.
std::string with_undo_failures(const std::string& folder, std::string reason, std::initializer_list<Status> undo) {
  for (const Status& step : undo) {
    if (step) continue;
    log::error(kJobFolderLogTarget, "putting the previous export back into " + unicode::lossy_utf8(folder) +
                                        " failed: " + step.error().message);
    reason += "; putting the previous export back failed too: " + step.error().message;
  }
  return reason;
}
ApiError not_sendable(std::string message) { return api_error("not_sendable", std::move(message)); }

ApiError panel_out_of_range(std::int64_t panel, std::size_t panels) {
  return not_sendable("panel " + std::to_string(panel) + " is out of range; the design has " +
                      std::to_string(panels) + " panel(s)");
}
ApiError from_edit(const EditFailure& failure) { return api_error_from_edit("invalid_request", failure); }

bool stopped() { return current_token_cancelled(); }
ApiError stopped_error() { return from_edit(EditFailure::design_closed()); }

// A real directory at the path, not a link to one.
bool directory_at(const std::string& path) {
  struct stat info{};
  return folder_steps().fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool plain_file_at(const std::string& path) {
  struct stat info{};
  return folder_steps().fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

bool is_link(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

std::string labelled(const std::optional<std::string>& label, std::string text) {
  return label ? *label + ": " + text : text;
}

// Every stock's job warnings, then its boards' holding-tab warnings,
// whatever panel is asked for; the boards numbered across the stocks.
EditResult<std::vector<std::string>> setup_warnings(DesignSession& session,
                                                    const std::vector<document::Stock>& stocks) {
  std::vector<std::string> out;
  std::size_t offset = 0;
  for (const document::Stock& stock : stocks) {
    const std::optional<std::string> label =
        stocks.size() >= 2 ? std::optional<std::string>(document::stock_label(stock)) : std::nullopt;
    KOLVO_TRY(const NestedJob job, await_stock_job(session, stock.id));
    for (const std::string& warning : job->warnings)
      out.push_back(labelled(label, exporting::with_panel_offset(warning, offset)));
    KOLVO_TRY(const double tool, stock_tool_diameter(session, stock.id));
    auto tabbed = exporting::build_tabbed_panels(*job, tool);
    if (!tabbed) return fail(nest_error_to_message(tabbed.error()));
    const exporting::RepeatedParts repeated = exporting::repeated_parts(*job);
    for (std::size_t b = 0; b < job->boards.size(); ++b) {
      // A job of thousands of boards takes a while here: a stop or a close
      // must not wait for all of them.
      if (stopped()) return Unexpected<EditFailure>{EditFailure::design_closed()};
      auto reports = exporting::tabs_on_flagged_edges(*job, *tabbed, b, offset, &repeated);
      if (!reports) return fail(nest_error_to_message(reports.error()));
      for (std::string& warning : exporting::tab_warnings(*reports)) out.push_back(labelled(label, std::move(warning)));
    }
    offset += job->boards.size();
  }
  return out;
}

// A two-sided board no pin pair can seat refuses the export (only
// the asked-for board when one is asked for).
Result<void, ApiError> check_pinned_boards(DesignSession& session, const std::vector<document::Stock>& stocks,
                                           std::optional<std::int32_t> panel) {
  EditResult<bool> pins = machine_aligns_on_pins(session);
  if (!pins) return Failure{from_edit(pins.error())};
  if (!*pins) return {};
  mark_base::Settings machine;
  if (session.readers.machine) {
    Result<mark_base::Settings> read = session.readers.machine();
    if (!read) return Failure{api_error("invalid_request", read.error().message)};
    machine = std::move(*read);
  }
  std::size_t offset = 0;
  for (const document::Stock& stock : stocks) {
    EditResult<NestedJob> job = await_stock_job(session, stock.id);
    if (!job) return Failure{from_edit(job.error())};
    EditResult<document::ParamSet> params = session_stock_params(session, stock.id);
    if (!params) return Failure{from_edit(params.error())};
    const mark_base::Settings merged = with_machine_params(machine, params_to_map(*params));
    for (const std::uint32_t board : unpinned_two_sided_boards(**job, merged)) {
      const std::size_t number = offset + board;
      if (panel && static_cast<std::int64_t>(number) != *panel) continue;
      return Failure{not_sendable("board " + std::to_string(number) +
                                  " is worked on both faces but is too short for any pair of the spoilboard's pins, "
                                  "so its back cannot be lined up; use longer boards, or turn alignment pins off")};
    }
    offset += (*job)->boards.size();
  }
  return {};
}

// Send plans, or the reason there will be no G-code.
struct NoGcodeReason {
  std::string reason;
};
using CamOutcomeOfRun = std::variant<std::vector<SendPlan>, NoGcodeReason>;

// The panels, the stocks' machining, and one plan per stock with a
// selected panel, its tools and machine checked against the CAM library.
Result<CamOutcomeOfRun, ApiError> prepare_cam(DesignSession& session, const JobSummary& job,
                                              const std::vector<document::Stock>& stocks,
                                              const JobExportRequest& request, const CamGateway& gateway) {
  KOLVO_TRY_STATUS(check_pinned_boards(session, stocks, request.panel));
  if (job.panels.empty()) return Failure{not_sendable("the design has no panels to send")};
  const std::vector<const PanelSummary*> selected = select_panels(job.panels, request.panel);
  if (selected.empty()) return Failure{panel_out_of_range(request.panel.value_or(0), job.panels.size())};
  EditResult<std::vector<StockMachining>> machining = stock_machining_records(session);
  if (!machining) return Failure{from_edit(machining.error())};

  std::vector<SendPlan> plans;
  for (const StockMachining& stock : *machining) {
    bool chosen = false;
    for (const PanelSummary* panel : selected) chosen = chosen || panel->stock_key == stock.stock_id;
    if (!chosen) continue;
    PanelFileMap files;
    for (const PanelSummary& panel : job.panels) {
      if (panel.stock_key != stock.stock_id) continue;
      for (const BundleFile& sheet : panel.files) files.emplace_back(sheet.name, sheet.content);
      files.emplace_back(panel.name + "-setup.txt", panel.setup);
    }
    double thickness = 0.0;
    if (stock.thickness && stock.thickness->number_if()) {
      thickness = *stock.thickness->number_if();
    } else {
      EditResult<document::ParamSet> params = session_stock_params(session, stock.stock_id);
      if (!params) return Failure{from_edit(params.error())};
      thickness = params_to_map(*params).number("T", 0.0);
    }
    Result<SendPlan, PlanError> plan =
        plan_stock_send(files, stock.settings, thickness, job.numbers, PlanRequest{request.folder, request.panel},
                        stock.laser_only, stock.router_only);
    if (!plan) {
      if (plan.error().kind == PlanError::Kind::NotSendable) return Failure{not_sendable(plan.error().message)};
      return CamOutcomeOfRun{NoGcodeReason{plan.error().message}};
    }
    if (stopped()) return Failure{stopped_error()};
    CamOutcome<std::vector<CamTool>> tools = gateway.list_tools();
    if (!tools) return Failure{cam_error_to_api_error(tools.error())};
    if (std::optional<std::string> reason = check_pass_tools(stock.settings, *tools))
      return CamOutcomeOfRun{NoGcodeReason{std::move(*reason)}};
    CamOutcome<std::vector<api_model::CamMachine>> machines = gateway.list_machines();
    if (!machines) return Failure{cam_error_to_api_error(machines.error())};
    const api_model::MachineChoice choice = api_model::check_cam_machines(stock.settings, *machines);
    if (const auto* warning = std::get_if<api_model::CamWarning>(&choice))
      return CamOutcomeOfRun{NoGcodeReason{warning->message}};
    const auto* machine = std::get_if<const api_model::CamMachine*>(&choice);
    plan->machine = machine ? std::optional<std::string>((*machine)->id) : std::nullopt;
    plans.push_back(std::move(*plan));
  }
  return CamOutcomeOfRun{std::move(plans)};
}

// Writes the files in order; "failed to export into …" at the first failure.
Result<void, ApiError> write_all(ExportFolder& folder, const std::optional<std::string>& given,
                                 const std::vector<BundleFile>& files) {
  for (const BundleFile& file : files) {
    if (stopped()) return Failure{stopped_error()};
    Result<std::string> written = folder.write_file(file.name, file.content);
    if (!written) return Failure{not_exported(given, written.error().message)};
  }
  return {};
}

// A builder's failure as the export's.
Result<void, ApiError> built_status(EditResult<void> made, const std::optional<std::string>& given) {
  if (!made) return Failure{not_exported(given, made.error().text())};
  return {};
}

Result<JobSummary, ApiError> panel_bundle(DesignSession& session, std::optional<std::int64_t> panel) {
  EditResult<JobSummary> bundle = build_panel_export(session, panel);
  if (!bundle) return Failure{from_edit(bundle.error())};
  return std::move(*bundle);
}

// Every stock of the design and the setup warnings of its stocks and boards.
struct SetupFacts {
  std::vector<document::Stock> stocks;
  std::vector<std::string> warnings;
};

Result<SetupFacts, ApiError> setup_facts(DesignSession& session) {
  EditResult<std::vector<document::Stock>> stocks = session_stock_list(session);
  if (!stocks) return Failure{from_edit(stocks.error())};
  EditResult<std::vector<std::string>> warnings = setup_warnings(session, *stocks);
  if (!warnings) return Failure{from_edit(warnings.error())};
  if (stopped()) return Failure{stopped_error()};
  return SetupFacts{std::move(*stocks), std::move(*warnings)};
}

// The installation guides when asked, their warnings added to `warnings`;
// their files are written with the items' files.
Result<InstallationGuides, ApiError> installation_guides(DesignSession& session, const JobExportRequest& request,
                                                         std::optional<std::int64_t> panel,
                                                         std::vector<std::string>& warnings) {
  InstallationGuides installation;
  if (request.guides) {
    EditResult<InstallationGuides> guides = export_installation_guides(session, panel);
    if (!guides) return Failure{from_edit(guides.error())};
    installation = std::move(*guides);
    for (std::string& warning : installation.warnings) warnings.push_back(std::move(warning));
  }
  if (stopped()) return Failure{stopped_error()};
  return installation;
}

// The CAM side: the plans to send, or why no program is made (none when
// programs were not asked for).
struct CamSide {
  std::optional<std::vector<SendPlan>> plans;
  std::optional<std::string> no_gcode;
};

Result<CamSide, ApiError> cam_side(DesignSession& session, const JobSummary& job,
                                   const std::vector<document::Stock>& stocks, const JobExportRequest& request,
                                   const CamGateway& gateway) {
  CamSide side;
  if (request.gcode) {
    KOLVO_TRY(CamOutcomeOfRun outcome, prepare_cam(session, job, stocks, request, gateway));
    if (auto* reason = std::get_if<NoGcodeReason>(&outcome)) {
      side.no_gcode = std::move(reason->reason);
    } else {
      side.plans = std::move(std::get<std::vector<SendPlan>>(outcome));
    }
  }
  if (stopped()) return Failure{stopped_error()};
  return side;
}

// The panels' sheets, each under its panel's folder, each let go once
// written (the texts after read only the panels' names and setups).
Result<void, ApiError> write_panel_sheets(ExportFolder& folder, JobSummary& job, std::optional<std::int64_t> panel,
                                          const std::optional<std::string>& given) {
  const auto write = [&](const std::string& name, std::string& content) -> Result<void, ApiError> {
    if (stopped()) return Failure{stopped_error()};
    Result<std::string> written = folder.write_file(name, content);
    if (!written) return Failure{not_exported(given, written.error().message)};
    std::string().swap(content);
    return {};
  };
  for (const PanelSummary* selected : select_panels(job.panels, panel)) {
    PanelSummary& owned = job.panels[static_cast<std::size_t>(selected - job.panels.data())];
    for (BundleFile& file : owned.files) KOLVO_TRY_STATUS(write(owned.name + "/" + file.name, file.content));
  }
  if (job.spoilboard_pins) KOLVO_TRY_STATUS(write(job.spoilboard_pins->name, job.spoilboard_pins->content));
  return {};
}

// The items' files asked for, in the order every export writes them (so a
// job folder is the same whichever way it is asked for): printed parts, build
// and installation guides, models, each written as soon as it is made. The
// names written are added to `written`, for the README's item list.
Result<void, ApiError> write_item_files(DesignSession& session, ExportFolder& folder, const JobExportRequest& request,
                                        std::optional<std::int64_t> panel, const InstallationGuides& installation,
                                        std::vector<std::string>& written) {
  std::optional<ApiError> refused;
  const auto write_one = [&](BundleFile&& file) {
    if (stopped()) {
      refused = stopped_error();
      return false;
    }
    Result<std::string> wrote = folder.write_file(file.name, file.content);
    if (!wrote) {
      refused = not_exported(request.folder, wrote.error().message);
      return false;
    }
    written.push_back(std::move(file.name));
    return true;
  };
  // A writer's own failure, else the refusal that ended it.
  const auto ended = [&](EditResult<void> made) -> Result<void, ApiError> {
    if (refused) return Failure{*std::move(refused)};
    return built_status(std::move(made), request.folder);
  };
  if (request.printed) {
    KOLVO_TRY_STATUS(ended(export_printed_parts(session, write_one)));
    run_export_step_hook("printed");
  }
  if (request.guides) {
    KOLVO_TRY_STATUS(ended(export_build_guides(session, panel, write_one)));
    KOLVO_TRY_STATUS(write_all(folder, request.folder, installation.files));
    run_export_step_hook("guides");
  }
  if (request.models) {
    KOLVO_TRY_STATUS(ended(export_item_models(session, write_one)));
    run_export_step_hook("models");
  }
  return {};
}

// Every project file goes into the manifest before the CAM application saves
// it; then each plan is sent, with progress over all of them, and the texts
// naming the projects are written. The projects and the texts' warnings join
// the answer.
Result<void, ApiError> send_projects(DesignSession& session, ExportFolder& folder, const JobSummary& job,
                                     std::optional<std::int64_t> panel, const std::vector<SendPlan>& plans,
                                     const CamGateway& gateway, const std::optional<std::string>& given,
                                     api_model::JobExport& answer) {
  std::uint64_t total = 0;
  for (const SendPlan& plan : plans) {
    total += 6 * static_cast<std::uint64_t>(plan.steps.size());
    for (const PlannedStep& step : plan.steps) {
      Status noted = folder.note_written(step.path_stem + ".qvpr");
      if (!noted) return Failure{not_exported(given, noted.error().message)};
    }
  }
  std::vector<SentPanel> sent;
  std::uint64_t before = 0;
  for (const SendPlan& plan : plans) {
    if (stopped()) return Failure{stopped_error()};
    const auto progress = [&session, before, total](std::uint64_t done, std::uint64_t) {
      if (session.events) session.events->design_progress(session.id, "export", before + done, total);
    };
    CamOutcome<std::vector<SentPanel>> panels = gateway.send_job(send_settings_from_plan(plan), progress);
    if (!panels) return Failure{stopped() ? stopped_error() : cam_error_to_api_error(panels.error())};
    before += 6 * static_cast<std::uint64_t>(plan.steps.size());
    for (SentPanel& one : *panels) sent.push_back(std::move(one));
  }
  if (stopped()) return Failure{stopped_error()};
  Result<JobTexts> texts = write_job_texts(folder, job, panel, sent);
  if (!texts) return Failure{not_exported(given, texts.error().message)};
  answer.projects = std::move(texts->projects);
  for (std::string& warning : texts->warnings) answer.warnings.push_back(std::move(warning));
  return {};
}

// The panels' texts when no program is sent: each says why.
Result<void, ApiError> write_texts_without_programs(ExportFolder& folder, const JobSummary& job,
                                                    std::optional<std::int64_t> panel,
                                                    const std::optional<std::string>& no_gcode,
                                                    const std::optional<std::string>& given) {
  const GcodeState state = no_gcode ? GcodeState{NoGcode{*no_gcode}} : GcodeState{GcodeNotAsked{}};
  return write_all(folder, given, export_panel_texts(job, panel, state));
}

// An export of one panel replaces that panel's folder and the job's own
// files, and keeps the other panels' folders of the previous export.
Result<void, ApiError> keep_other_panels(ExportFolder& folder, const JobSummary& job, std::optional<std::int64_t> panel,
                                         const std::optional<std::string>& given) {
  if (stopped()) return Failure{stopped_error()};
  std::set<std::string, std::less<>> others;
  for (const PanelSummary& each : job.panels) others.insert(each.name);
  for (const PanelSummary* selected : select_panels(job.panels, panel)) others.erase(selected->name);
  const Status kept = carry_over_previous_files(folder, [&others](std::string_view rel) {
    const std::size_t slash = rel.find('/');
    return slash != std::string_view::npos && others.contains(rel.substr(0, slash));
  });
  if (!kept) return Failure{not_exported(given, kept.error().message)};
  return {};
}

// Finished: the previous export goes; the folder and its files join the answer.
Result<void, ApiError> finish_folder(ExportFolder& folder, const std::optional<std::string>& given,
                                     api_model::JobExport& answer) {
  if (stopped()) return Failure{stopped_error()};
  Result<std::vector<std::string>> files = folder.finish();
  if (!files) return Failure{not_exported(given, files.error().message)};
  answer.folder = folder.folder();
  answer.files = std::move(*files);
  return {};
}

}  // namespace

Result<ExportFolder, ApiError> prepare_job_folder(const std::optional<std::string>& given, const CamGateway& gateway) {
  return prepare_export_folder(given, gateway, "failed to export into ");
}

Result<ExportFolder, ApiError> prepare_export_folder(const std::optional<std::string>& given, const CamGateway& gateway,
                                                     std::string_view failure_prefix) {
  const std::string text = given.value_or("");
  const auto refuse = [&](const std::string& reason) {
    return Failure{api_error("not_exported",
                             std::string(failure_prefix) + unicode::lossy_utf8(text) + ": " + reason)};
  };
  if (text.empty()) return refuse("cannot make an empty path absolute");
  if (text.find('\0') != std::string::npos) return refuse("a folder name cannot hold a NUL character");
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(text), error);
  if (error) return refuse(error.message());
  const std::string folder = normalize_lexically(absolute.string());
  // The highest folder this export makes on its way: a failed export takes
  // away what it made, the folders too.
  const std::string made_top = highest_missing_folder(folder);
  std::filesystem::create_directories(folder, error);
  if (error) {
    remove_made_folders(folder, made_top);
    return refuse(error.message());
  }
  const auto refuse_made = [&](const std::string& reason) {
    remove_made_folders(folder, made_top);
    return refuse(reason);
  };
  // The walk and the undo never follow a link inside the folder, nor the
  // folder itself: a link there is refused in words.
  if (!directory_at(folder))
    return refuse_made(is_link(folder) ? "the folder is a link; choose the folder it points to" : "not a folder");

  // The folder's turn, held by the guard through the last step.
  Result<design::store::TargetLock> turn = lock_export_folder(folder);
  if (!turn) return refuse_made(turn.error().message);

  // A set-aside cut off before it was whole goes back first; then what a
  // finished export leaves is only removed, never put back.
  if (Status recovered = recover_set_aside(folder); !recovered) return refuse_made(recovered.error().message);
  if (Status cleared = clear_finished_leftovers(folder); !cleared) return refuse_made(cleared.error().message);
  const std::string manifest = folder + "/" + std::string(kManifestName);
  const std::string previous_folder = folder + "/" + std::string(kPreviousName);
  if (directory_at(previous_folder) && !plain_file_at(previous_folder + "/" + std::string(kManifestName))) {
    // A restore cut after its last move: the previous export is back whole
    // and only what is left of the set-aside goes.
    if (Status finished = restore_previous_export(folder); !finished) return refuse_made(finished.error().message);
  } else if (directory_at(previous_folder)) {
    log::warn(kJobFolderLogTarget,
              unicode::lossy_utf8(folder) + " holds an export that did not finish; putting the previous one back");
    Result<PathSet> interrupted = read_export_manifest(folder, manifest);
    if (!interrupted) return refuse_made(interrupted.error().message);
    if (Status undone = undo_export(folder, *interrupted); !undone) return refuse_made(undone.error().message);
  }

  Result<PathSet> previous = read_export_manifest(folder, manifest);
  if (!previous) return refuse_made(previous.error().message);
  const std::vector<std::pair<std::string, std::string>> sidecars = project_sidecars(*previous);
  std::vector<std::string> strays;
  const StrayContext context{folder, manifest, &*previous, &sidecars, &strays};
  Status walked = walk_files(folder, [&context](const std::string& path, WalkEntry entry) {
    collect_stray_file(context, path, entry);
  });
  if (!walked) return refuse_made(walked.error().message);
  if (!strays.empty()) return Failure{api_error("folder_not_empty", stray_files_refusal(folder, strays))};

  Result<std::vector<std::string>> open_sidecars = check_open_cam_projects(folder, sidecars, gateway);
  if (!open_sidecars) return Failure{api_error("project_open", open_sidecars.error().message)};
  std::vector<std::string> aside = *previous;
  for (const std::string& sidecar : *open_sidecars) aside.push_back(sidecar);
  if (Status set = set_aside_previous_export(folder, aside); !set) {
    const Status recovered = recover_set_aside(folder);
    const Status restored = restore_previous_export(folder);
    return refuse_made(with_undo_failures(folder, set.error().message, {recovered, restored}));
  }
  Result<ExportFolder> guard = ExportFolder::guarded(folder, std::move(*turn));
  if (!guard) {
    const Status restored = restore_previous_export(folder);
    return refuse_made(with_undo_failures(folder, guard.error().message, {restored}));
  }
  if (!made_top.empty()) guard->made_folders_from(made_top);
  return std::move(*guard);
}

Result<api_model::JobExport, ApiError> run_job_export(DesignSession& live, const JobExportRequest& request,
                                                      const CamGateway& gateway, const ReadmeWarnings& readme_warnings) {
  const std::optional<std::int64_t> panel =
      request.panel ? std::optional<std::int64_t>(*request.panel) : std::nullopt;
  // Every step reads one frozen design.
  EditResult<std::shared_ptr<DesignSession>> frozen = freeze_design_for_export(live);
  if (!frozen) return Failure{from_edit(frozen.error())};
  DesignSession& session = **frozen;
  run_export_step_hook("frozen");
  KOLVO_TRY(JobSummary job, panel_bundle(session, panel));
  // A board that does not exist is refused whatever is asked: a folder of no
  // board's files would pass for its export.
  if (panel && select_panels(job.panels, panel).empty()) return Failure{panel_out_of_range(*panel, job.panels.size())};
  run_export_step_hook("sheets");
  KOLVO_TRY(SetupFacts setup, setup_facts(session));
  run_export_step_hook("warnings");
  KOLVO_TRY(InstallationGuides installation, installation_guides(session, request, panel, setup.warnings));
  job.warnings = setup.warnings;
  if (readme_warnings) {
    if (EditResult<std::vector<std::string>> listed = readme_warnings(session)) {
      job.warnings = std::move(*listed);
    } else {
      log::warn(kJobFolderLogTarget, "the README keeps the job's own warnings; the design's could not be gathered: " +
                                         listed.error().text());
    }
  }
  run_export_step_hook("installation");
  KOLVO_TRY(CamSide cam, cam_side(session, job, setup.stocks, request, gateway));
  run_export_step_hook("cam");
  // From here a failure or a cut undoes what was written.
  KOLVO_TRY(ExportFolder folder, prepare_job_folder(request.folder, gateway));
  KOLVO_TRY_STATUS(write_panel_sheets(folder, job, panel, request.folder));
  std::vector<std::string> item_files;
  KOLVO_TRY_STATUS(write_item_files(session, folder, request, panel, installation, item_files));
  run_export_step_hook("texts");
  job.guides = request.guides;
  job.models = request.models;
  list_item_files(job.items, item_files);
  api_model::JobExport answer;
  answer.warnings = std::move(setup.warnings);
  if (cam.plans) {
    KOLVO_TRY_STATUS(send_projects(session, folder, job, panel, *cam.plans, gateway, request.folder, answer));
  } else {
    KOLVO_TRY_STATUS(write_texts_without_programs(folder, job, panel, cam.no_gcode, request.folder));
  }
  if (panel) KOLVO_TRY_STATUS(keep_other_panels(folder, job, panel, request.folder));
  KOLVO_TRY_STATUS(finish_folder(folder, request.folder, answer));
  answer.no_gcode = std::move(cam.no_gcode);
  return answer;
}

}  // namespace kolvo::server
