#include "server/designs/cam_settings_route.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/cam_checks.h"
#include "api_model/cam_settings.h"
#include "api_model/cam_settings_reader.h"
#include "api_model/cam_settings_writer.h"
#include "api_model/json_reader.h"
#include "api_model/json_value_reader.h"
#include "api_model/merge_patch.h"
#include "base/given_number.h"
#include "base/unicode.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

using nlohmann::ordered_json;

// The shallowest cut per pass the settings take besides 0 (mm).
constexpr double kLeastDepthPerPassMm = 0.01;

// The first text of the patch longer than a request's string may be, as the
// refusal naming its member ("tools.rough.name holds ..."); none when every
// text fits. The reader of a free-form value takes long texts, and no CAM
// setting is one.
std::optional<std::string> overlong_text(const ordered_json& value, const std::string& where) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() <= api_model::kRequestTextChars) return std::nullopt;
    const std::size_t length = unicode::code_point_count(text);
    if (length <= api_model::kRequestTextChars) return std::nullopt;
    return (where.empty() ? std::string("the patch") : where) + " holds " + std::to_string(length) +
           " characters, more than the " + std::to_string(api_model::kRequestTextChars) + " a text may hold";
  }
  if (value.is_object()) {
    for (const auto& [key, member] : value.items())
      if (auto found = overlong_text(member, where.empty() ? key : where + "." + key)) return found;
  } else if (value.is_array()) {
    std::size_t at = 0;
    for (const ordered_json& element : value) {
      if (auto found = overlong_text(element, where + "[" + std::to_string(at++) + "]")) return found;
    }
  }
  return std::nullopt;
}

// The body, trimmed of Unicode white space, as one JSON object. A blank body
// is refused as missing before the route runs (request_schemas.h); called
// without the route table, it reads as the empty patch.
Result<ordered_json, ApiError> read_patch(std::string_view body) {
  const std::string_view text = unicode::trim_white_space(body);
  if (text.empty()) return ordered_json::object();
  api_model::JsonReader in(text);
  in.set_string_limit(api_model::kRequestTextChars);
  Result<ordered_json> value = api_model::read_json_value(in);
  Status finished = value ? in.finish() : Status(fail(value.error()));
  if (!finished) return Unexpected<ApiError>{api_error("invalid_request", "malformed JSON: " + finished.error().message)};
  if (!value->is_object())
    return Unexpected<ApiError>{api_error("invalid_request", "a CAM settings patch must be a JSON object")};
  if (std::optional<std::string> overlong = overlong_text(*value, {}))
    return Unexpected<ApiError>{api_error("invalid_params", std::move(*overlong))};
  return std::move(*value);
}

// The settings the patch makes of the current ones, or the reason they
// cannot be read or converted.
Result<api_model::CamSettings> patched_settings(const api_model::CamSettings& current, const ordered_json& patch) {
  // A short tab the patch asks for is raised to the shortest that holds; a
  // length of 0 or less is no tab length at all, and is refused rather than
  // raised without a word.
  if (const auto tabs = patch.find("tabs"); tabs != patch.end() && tabs->is_object()) {
    if (const auto size = tabs->find("size"); size != tabs->end() && size->is_number() && !(size->get<double>() > 0)) {
      return fail("tabs.size must be a length above 0 mm, not " + api_model::format_mm_short(size->get<double>()));
    }
  }
  // A depth per pass is the whole depth at once (0) or a cut the CAM
  // application can make; a thousandth of a micron would send it millions of
  // passes.
  if (const auto depth = patch.find("cut_depth_per_pass_mm"); depth != patch.end() && depth->is_number()) {
    const double mm = depth->get<double>();
    if (mm != 0 && !(mm >= kLeastDepthPerPassMm))
      return fail("cut_depth_per_pass_mm must be 0 (the whole depth in one pass) or from " +
                  api_model::format_mm_short(kLeastDepthPerPassMm) + " to 100 mm, not " + format_given(mm));
  }
  const ordered_json written = cam_settings_to_value(current);
  const ordered_json merged = api_model::apply_merge_patch(&written, patch);
  KOLVO_TRY(const api_model::RawCamSettings raw, api_model::read_cam_settings(merged));
  return api_model::CamSettings::from_raw(raw);
}

// The engrave and cut machines follow the default stock's machining: a
// machine the patch names that the machining does not give would be kept and
// never used, so it is refused; the one it gives is already so, and is read
// past.
Result<ordered_json> without_machines(ordered_json patch, const std::string& machining) {
  const api_model::CamSettings shown = api_model::cam_settings_for_stock(api_model::CamSettings{}, machining);
  const std::pair<const char*, const std::optional<std::string>*> machines[] = {
      {"engrave_machine", &shown.engrave_machine}, {"cut_machine", &shown.cut_machine}};
  for (const auto& [member, meant] : machines) {
    const auto given = patch.find(member);
    if (given == patch.end()) continue;
    if (given->is_string() && *given != **meant)
      return fail(std::string(member) + " = '" + given->get<std::string>() + "' is not the machine the default " +
                  "stock's MACHINING " + machining + " gives, " + **meant + "; change MACHINING on the stock instead");
    patch.erase(member);
  }
  return patch;
}

EditResult<> store_cam_settings(DesignSession& session, const ordered_json& patch) {
  std::lock_guard lock(session.mutex);
  DesignState& state = session.state;
  if (state.closed) return fail(EditFailure::design_closed());
  Result<ordered_json> asked = without_machines(patch, default_stock_machining(state));
  if (!asked) return fail(EditFailure::invalid(asked.error().message));
  Result<api_model::CamSettings> cam = patched_settings(state.cam, *asked);
  if (!cam) return fail(EditFailure::invalid("invalid CAM settings: " + cam.error().message));
  // A patch that changes nothing keeps the revision the followers hold.
  if (*cam == state.cam && !state.commit_owed) return {};
  state.cam = std::move(*cam);
  return commit_rebuild(session, state);
}

}  // namespace

service::Response set_cam_settings(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<std::string_view> body = read_body_string(request);
  if (!body) return std::move(body.error());
  Result<ordered_json, ApiError> patch = read_patch(*body);
  if (!patch) return error_response(std::move(patch.error()));

  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  if (EditResult<> stored = store_cam_settings(**session, *patch); !stored)
    return error_response(api_error_from_edit("invalid_request", stored.error()));
  return design_response(**session, *compact, 200);
}

}  // namespace kolvo::server
