/*
 * Turns the JSON for jobs, tool presets and undo states into typed records. Each record has one
 * table of fields, built on first use and shared by all later calls, and the larger records refer
 * to the tables of those nested in them. The functions at the end run these tables over either a
 * whole text or a value already parsed. Timestamps need a form of their own, with one reader for
 * each kind of source a field can come from.
 */
#include "cam_client/records/job.h"

namespace kolvo::cam_client {

Result<Timestamp> TimestampForm::text(JsonReader& in) const {
  KOLVO_TRY_STATUS(in.peek());
  // The position is noted before the string is consumed, so a date that does not parse is reported
  // where its value begins and not behind it. Errors from `read_string` itself are passed on
  // unchanged.
  const std::size_t start = in.offset();
  KOLVO_TRY(std::string text, in.read_string());
  Result<Timestamp> instant = parse_rfc3339(text);
  if (!instant) return in.fail_at(start, instant.error().message);
  return instant;
}

Result<Timestamp> TimestampForm::value(const ordered_json& v) const {
  // The kind is checked first because `get_ref` throws on a value that is not a string. A number
  // such as 1700000000 is therefore refused as a wrong type and not taken as epoch seconds.
  if (!v.is_string()) return value_invalid_type(v, "a string");
  return parse_rfc3339(v.get_ref<const std::string&>());
}

Result<Timestamp> TimestampForm::buffered(BufferedValue& v) const {
  // The same rule as for a parsed value: only text can hold a date. The parser's error goes back
  // as it is, with no position added.
  if (v.kind != BufferedValue::Kind::Text) return buffered_invalid_type(v, "a string");
  return parse_rfc3339(v.text);
}

const CamRecordSpec<JobProgress>& job_progress_spec() {
  using P = JobProgress;
  // The three numbers are read independently: nothing here derives the percentage from `current`
  // and `total` or checks its range. An empty object gives 0, 0, 0 and no operation name.
  static const CamRecordSpec<P> spec = cam_record<P>(
      "JobProgress",
      {cam_field("current_operation_name", FieldNeed::Defaulted, &P::current_operation_name, OptionalForm<TextForm>{}),
       cam_field("current", FieldNeed::Defaulted, &P::current, I32Form{}),
       cam_field("total", FieldNeed::Defaulted, &P::total, I32Form{}),
       cam_field("overall_percent", FieldNeed::Defaulted, &P::overall_percent, I32Form{})});
  return spec;
}

const CamRecordSpec<JobError>& job_error_spec() {
  // Since both texts have defaults, an error sent as {} is still an error, with an empty kind and
  // message. In a job that differs from an absent error, which leaves the optional empty.
  static const CamRecordSpec<JobError> spec = cam_record<JobError>(
      "JobError", {cam_field("kind", FieldNeed::Defaulted, &JobError::kind, TextForm{}),
                   cam_field("message", FieldNeed::Defaulted, &JobError::message, TextForm{})});
  return spec;
}

const CamRecordSpec<JobDto>& job_spec() {
  using J = JobDto;
  // A missing `completed_at` stays empty, so callers can tell it from a real time, whereas a
  // missing `created_at` gives a default value that looks like any other. The nested records are
  // passed as functions, not as finished tables.
  static const CamRecordSpec<J> spec = cam_record<J>(
      "JobDto",
      {cam_field("id", FieldNeed::Defaulted, &J::id, TextForm{}),
       cam_field("project_id", FieldNeed::Defaulted, &J::project_id, TextForm{}),
       cam_field("state", FieldNeed::Defaulted, &J::state, TextForm{}),
       cam_field("progress", FieldNeed::Defaulted, &J::progress,
                 OptionalForm<RecordForm<JobProgress>>{{&job_progress_spec}}),
       cam_field("error", FieldNeed::Defaulted, &J::error, OptionalForm<RecordForm<JobError>>{{&job_error_spec}}),
       cam_field("created_at", FieldNeed::Defaulted, &J::created_at, TimestampForm{}),
       cam_field("completed_at", FieldNeed::Defaulted, &J::completed_at, OptionalForm<TimestampForm>{}),
       cam_field("revision_at_start", FieldNeed::Defaulted, &J::revision_at_start, I64Form{})});
  return spec;
}

const CamRecordSpec<LibraryMeta>& library_meta_spec() {
  static const CamRecordSpec<LibraryMeta> spec = cam_record<LibraryMeta>(
      "LibraryMeta",
      {cam_field("is_default", FieldNeed::Defaulted, &LibraryMeta::is_default, BoolForm{}),
       cam_field("is_user_modified", FieldNeed::Defaulted, &LibraryMeta::is_user_modified, BoolForm{})});
  return spec;
}

const CamRecordSpec<ToolPresetDto>& tool_preset_spec() {
  using T = ToolPresetDto;
  // The properties must be a JSON object and are kept as a tree, so keys this client does not know
  // are held too. Missing `meta` is not marked as such: it reads as neither default nor modified
  // by the user.
  static const CamRecordSpec<T> spec = cam_record<T>(
      "ToolPresetDto", {cam_field("id", FieldNeed::Defaulted, &T::id, TextForm{}),
                        cam_field("tool_id", FieldNeed::Defaulted, &T::tool_id, TextForm{}),
                        cam_field("properties", FieldNeed::Defaulted, &T::properties, JsonObjectForm{}),
                        cam_field("meta", FieldNeed::Defaulted, &T::meta, RecordForm<LibraryMeta>{&library_meta_spec})});
  return spec;
}

const CamRecordSpec<UndoStateDto>& undo_state_spec() {
  using U = UndoStateDto;
  // The flags and descriptions are not checked against each other, so `can_undo` may be true while
  // its description is empty. Code that shows the description must allow for that.
  static const CamRecordSpec<U> spec = cam_record<U>(
      "UndoStateDto",
      {cam_field("can_undo", FieldNeed::Defaulted, &U::can_undo, BoolForm{}),
       cam_field("can_redo", FieldNeed::Defaulted, &U::can_redo, BoolForm{}),
       cam_field("next_undo_description", FieldNeed::Defaulted, &U::next_undo_description, OptionalForm<TextForm>{}),
       cam_field("next_redo_description", FieldNeed::Defaulted, &U::next_redo_description, OptionalForm<TextForm>{})});
  return spec;
}

Result<ToolPresetDto> decode_tool_preset(std::string_view text) { return decode_cam_text(tool_preset_spec(), text); }
Result<LibraryMeta> decode_library_meta(std::string_view text) { return decode_cam_text(library_meta_spec(), text); }
// Starts from a value that is already parsed, so the timestamps of a job go through
// `TimestampForm::value` here and not through the text reader.
Result<JobDto> read_job_payload(const ordered_json& value) { return read_cam_value(job_spec(), value); }
Result<ToolPresetDto> read_tool_preset_payload(const ordered_json& value) {
  return read_cam_value(tool_preset_spec(), value);
}
Result<UndoStateDto> read_undo_state_payload(const ordered_json& value) {
  return read_cam_value(undo_state_spec(), value);
}

}  // namespace kolvo::cam_client
