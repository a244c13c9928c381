// POST /designs/{id}/export-job: the request read (the safety layer has
// already refused a body that is not JSON), the open design found, and the job
// export run as design work (design_work.h): closing the design or stopping
// the server cancels it, and its undo ends before that thread is joined.
#pragma once

#include <chrono>
#include <string_view>

#include "api_model/json_record.h"
#include "server/export/job/job_run.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// How long the route waits for one export (the client's bound on an export
// call is as long); past it the run is cancelled and the folder restored.
inline constexpr std::chrono::hours kJobExportLimit{4};

// {"folder", "panel", "gcode", "models", "printed", "guides"} or the same
// positionally; absent members take their defaults, null refused for the
// four flags, a member given twice refused, unknown members skipped.
const api_model::JsonRecordSpec<JobExportRequest>& job_export_request_fields();

service::Response export_job_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
