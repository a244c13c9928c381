/*
 * Writes a whole job export as one JSON text in a single pass over one sink. Each nested object or
 * array is ended before its parent writes its next member, and the first write that fails hands
 * back its error in place of a partial text.
 */
#include "api_model/job_export.h"

#include "api_model/json_text.h"

namespace kolvo::api_model {

Result<std::string> job_export_json(const JobExport& job) {
  JsonSink sink(128);
  ObjectWriter object(sink);
  KOLVO_TRY_STATUS(json_field_str(object, "folder", job.folder));
  KOLVO_TRY(ArrayWriter projects, json_begin_array(object, "projects"));
  for (const PanelSend& project : job.projects) {
    KOLVO_TRY(ObjectWriter entry, json_begin_object(projects));
    KOLVO_TRY_STATUS(json_field_str(entry, "project_name", project.project_name));
    KOLVO_TRY_STATUS(json_field_str(entry, "qvpr_path", project.qvpr_path));
    KOLVO_TRY_STATUS(json_field_string_list(entry, "gcode_paths", project.gcode_paths));
    KOLVO_TRY_STATUS(json_field_opt_string(entry, "setup_sheet_path", project.setup_sheet_path));
    KOLVO_TRY_STATUS(json_field_bool(entry, "valid", project.valid));
    KOLVO_TRY_STATUS(json_field_string_list(entry, "issues", project.issues));
    KOLVO_TRY_STATUS(json_end_object(entry));
  }
  KOLVO_TRY_STATUS(json_end_array(projects));
  KOLVO_TRY_STATUS(json_field_string_list(object, "files", job.files));
  KOLVO_TRY_STATUS(json_field_string_list(object, "warnings", job.warnings));
  KOLVO_TRY_STATUS(json_field_opt_string(object, "no_gcode", job.no_gcode));
  KOLVO_TRY_STATUS(json_end_object(object));
  // Moving the sink hands over its text and leaves it spent, so this comes after the outer object
  // is ended.
  return std::move(sink).take();
}

}  // namespace kolvo::api_model
