/*
 * Collects a design's whole export in memory and turns it into one JSON text. build_export_bundle
 * freezes the design, gathers panel files, texts and printed models in that order, and labels each
 * through export_media_type. write_export_bundle then serializes the finished list without looking
 * at the design again.
 */
#include "server/designs/files_export.h"

#include <memory>
#include <optional>
#include <utility>

#include "api_model/json_text.h"
#include "server/designs/frame/frame.h"
#include "server/export/panels/export_snapshot.h"
#include "server/export/panels/panel_export.h"
#include "server/export/text/panel_texts.h"

namespace kolvo::server {

namespace aj = api_model;

std::string_view export_media_type(std::string_view name) {
  // "A/sheet.svg" is cut to "sheet.svg" and gives "svg"; in "a.step/notes" the dot belongs to the
  // folder, so the result is text/plain.
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (last.empty() || last == ".." || dot == std::string_view::npos || dot == 0) return "text/plain";
  const std::string_view extension = last.substr(dot + 1);
  if (extension == "step") return "model/step";
  if (extension == "svg") return "image/svg+xml";
  return "text/plain";
}

Result<std::vector<ExportedFile>, ApiError> build_export_bundle(DesignSession& live,
                                                                const PrintedPartModels& printed) {
  // The sheets, the texts and the models follow from one frozen design.
  EditResult<std::shared_ptr<DesignSession>> frozen = freeze_design_for_export(live);
  if (!frozen) return Unexpected<ApiError>{api_error_from_edit("invalid_request", frozen.error())};
  // From here on only the frozen copy is used; frozen owns it until the function returns.
  DesignSession& session = **frozen;
  EditResult<JobSummary> job = build_panel_export(session, std::nullopt);
  if (!job) return Unexpected<ApiError>{api_error_from_edit("invalid_request", job.error())};
  std::vector<BundleFile> gathered;
  // File "sheet.svg" of panel "A" becomes "A/sheet.svg". Contents are copied, not moved, because
  // export_panel_texts still reads the job.
  for (const PanelSummary& panel : job->panels)
    for (const BundleFile& file : panel.files) gathered.push_back({panel.name + "/" + file.name, file.content});
  for (BundleFile& text : export_panel_texts(*job, std::nullopt, GcodeState{GcodeNotAsked{}}))
    gathered.push_back(std::move(text));
  // An empty std::function tests false, so a caller may pass none and get a bundle without models.
  EditResult<std::vector<BundleFile>> models = printed ? printed(session) : std::vector<BundleFile>{};
  if (!models) return Unexpected<ApiError>{api_error_from_edit("invalid_request", models.error())};
  for (BundleFile& model : *models) gathered.push_back(std::move(model));

  std::vector<ExportedFile> files;
  files.reserve(gathered.size());
  for (BundleFile& file : gathered) {
    // Must be worked out before file.name is moved from on the next line.
    std::string media_type(export_media_type(file.name));
    files.push_back({std::move(file.name), std::move(media_type), std::move(file.content)});
  }
  return files;
}

Result<std::string> write_export_bundle(const std::vector<ExportedFile>& files) {
  // An empty bundle takes 12 characters. An entry's fixed text, comma and longest media type take
  // 54, within the 64 added. Escapes in the content are not counted, so the text can grow longer.
  std::size_t size = 16;
  for (const ExportedFile& file : files) size += file.name.size() + file.content.size() + 64;
  aj::JsonSink sink(size);
  {
    aj::ObjectWriter bundle(sink);
    // A failed step returns its error at once, so a partly written bundle is not handed out. Each
    // entry is closed before the next opens, and the list before the object.
    KOLVO_TRY(aj::ArrayWriter list, aj::json_begin_array(bundle, "files"));
    for (const ExportedFile& file : files) {
      KOLVO_TRY(aj::ObjectWriter entry, aj::json_begin_object(list));
      KOLVO_TRY_STATUS(aj::json_field_str(entry, "name", file.name));
      KOLVO_TRY_STATUS(aj::json_field_str(entry, "media_type", file.media_type));
      KOLVO_TRY_STATUS(aj::json_field_str(entry, "content", file.content));
      KOLVO_TRY_STATUS(aj::json_end_object(entry));
    }
    KOLVO_TRY_STATUS(aj::json_end_array(list));
    KOLVO_TRY_STATUS(aj::json_end_object(bundle));
  }
  return std::move(sink).take();
}

}  // namespace kolvo::server
