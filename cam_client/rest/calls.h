// The REST calls of the CAM application's API that a job send makes:
// creating a project, reading its state, the list of open projects and its
// operations, validating, starting and polling toolpath generation,
// exporting G-code and releasing the project. Each blocks its caller's
// thread; ids go into paths as percent-encoded segments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/records/job.h"
#include "cam_client/records/operation.h"
#include "cam_client/records/project.h"
#include "cam_client/records/project_state.h"
#include "cam_client/rest/client.h"

namespace kolvo::cam_client {

// One entry of GET /projects: the first seven members of ProjectDto.
struct ProjectSummaryDto {
  std::string id;
  std::string name;
  std::optional<std::string> path;
  std::int64_t revision = 0;
  bool dirty = false;
  std::int32_t clients = 0;
  std::int32_t subscribers = 0;
  friend bool operator==(const ProjectSummaryDto&, const ProjectSummaryDto&) = default;
};

struct ToolDto {
  std::string id;
  std::string kind;
  ordered_json properties = ordered_json::object();
  LibraryMeta meta;
  std::vector<std::string> origin_ids;
  friend bool operator==(const ToolDto&, const ToolDto&) = default;
};

struct ToolpathStatusDto {
  std::string state;  // "ready" and "failed" mean something to the export
  std::optional<std::string> last_job_id;
  std::optional<std::string> error;
  double effective_voxel_resolution = 0.0;
  friend bool operator==(const ToolpathStatusDto&, const ToolpathStatusDto&) = default;
};

struct ValidationIssueDto {
  std::string severity;
  std::string source;
  std::string message;
  std::optional<std::string> suggestion;
  friend bool operator==(const ValidationIssueDto&, const ValidationIssueDto&) = default;
};

struct ValidationReportDto {
  bool ok = false;
  std::vector<ValidationIssueDto> issues;
  friend bool operator==(const ValidationReportDto&, const ValidationReportDto&) = default;
};

struct GcodeExportRequest {
  std::optional<std::string> z_datum;      // written always, null when none
  std::optional<bool> per_tool_files;      // written always, null when none
  std::optional<bool> include_gcode;       // written only when set
};

struct ValueRangeDto {
  double min = 0.0;
  double max = 0.0;
  friend bool operator==(const ValueRangeDto&, const ValueRangeDto&) = default;
};

struct GcodeBoundsDto {
  double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0, min_z = 0.0, max_z = 0.0;
  friend bool operator==(const GcodeBoundsDto&, const GcodeBoundsDto&) = default;
};

struct GcodeProgramSummaryDto {
  std::uint64_t line_count = 0;
  std::string units;
  std::optional<GcodeBoundsDto> bounds;
  std::optional<ValueRangeDto> feed;
  std::optional<ValueRangeDto> s;
  double estimated_seconds = 0.0;
  friend bool operator==(const GcodeProgramSummaryDto&, const GcodeProgramSummaryDto&) = default;
};

struct GcodeProgramDto {
  std::string name;
  std::string tool_type;
  std::optional<std::string> gcode;
  std::optional<std::int32_t> tool_number;
  std::optional<std::string> tool_name;
  GcodeProgramSummaryDto summary;
  friend bool operator==(const GcodeProgramDto&, const GcodeProgramDto&) = default;
};

struct GcodeExportDto {
  std::vector<GcodeProgramDto> programs;  // in the order they run
  std::vector<std::string> warnings;      // null reads as none
  std::string setup_sheet_name;
  std::optional<std::string> setup_sheet;
  friend bool operator==(const GcodeExportDto&, const GcodeExportDto&) = default;
};

const CamRecordSpec<ProjectSummaryDto>& project_summary_spec();
const CamRecordSpec<ToolDto>& tool_spec();
const CamRecordSpec<ToolpathStatusDto>& toolpath_status_spec();
const CamRecordSpec<ValidationIssueDto>& validation_issue_spec();
const CamRecordSpec<ValidationReportDto>& validation_report_spec();
const CamRecordSpec<GcodeExportDto>& gcode_export_spec();

// POST /projects:new {"name":…}: the new project's record.
CamResult<ProjectDto> create_project(const CamClient& client, std::string_view name);
// GET /projects/{id}: an empty body fails `Protocol`.
CamResult<ProjectStateDto> fetch_project_state(const CamClient& client, std::string_view project_id);
// GET /projects: an empty body is no projects.
CamResult<std::vector<ProjectSummaryDto>> list_projects(const CamClient& client);

struct ProjectOperations {
  std::vector<OperationDto> operations;
  std::int64_t revision = 0;  // from the X-Project-Revision header
};
// GET /projects/{id}/operations: an empty body is no operations; the first
// X-Project-Revision header (any case) must hold a decimal i64, else "response
// to GET {path} carries no X-Project-Revision".
CamResult<ProjectOperations> fetch_operations(const CamClient& client, std::string_view project_id);
// The revision of the first listed project of that id, or `Protocol`
// "project {id} is not open on the server".
CamResult<std::int64_t> project_revision(const CamClient& client, std::string_view project_id);

CamResult<ValidationReportDto> validate_toolpaths(const CamClient& client, std::string_view project_id);
// Succeeds once the application acknowledged the job with a revision.
CamResult<std::monostate> start_toolpath_job(const CamClient& client, std::string_view project_id);
CamResult<ToolpathStatusDto> toolpath_status(const CamClient& client, std::string_view project_id);
CamResult<GcodeExportDto> export_gcode(const CamClient& client, std::string_view project_id,
                                       const GcodeExportRequest& request);
// The export's body: {"z_datum":…,"per_tool_files":…[,"include_gcode":…]}.
ordered_json gcode_export_body(const GcodeExportRequest& request);
// POST /projects/{id}:close {"force":true}: any 2xx answer is success.
CamResult<std::monostate> release_project(const CamClient& client, std::string_view project_id);

}  // namespace kolvo::cam_client
