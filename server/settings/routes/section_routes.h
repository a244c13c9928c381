// The read, patch and describe routes of one settings section (maker
// profile, setup, machine settings), mounted once per section. A patch is
// merged into the section's table under the store's lock, the whole section
// checked against its schema and the file rewritten whole; a refused patch
// writes nothing. The handlers do file work and, for the machine settings,
// wait for the open design's rebuild: they run on the blocking pool.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/settings/sections/sections.h"
#include "service/router/http.h"

namespace kolvo::server {

// Run after every saved patch; its outcome never changes the answer.
using AfterSave = std::function<void()>;

// One mounted section's state, built once when the router is built.
struct SectionRoute {
  SettingsSection section;
  std::shared_ptr<const std::string> schema_text;  // the section's JSON Schema, rendered once
  // The same schema read, which every patch's values are checked against.
  std::shared_ptr<const nlohmann::ordered_json> form;
  AfterSave after_save;                             // may be empty: nothing to do
  bool setup_form = false;                          // answers {"saved": …, "stock": {…}}
};

SectionRoute section_route(SettingsSection section, AfterSave after_save = {}, bool setup_form = false);

// 200 with the section's set values; for the setup, {"saved": whether the
// settings file has a setup table, "stock": the values}. Never fails: an
// unreadable file gives no values (and, for the setup, saved false) with
// the warning "Ignoring the unreadable {label}: {reason}".
service::Response section_answer(const SectionRoute& route);

// PATCH: {"patch": {key: value, …}} merged into the stored table (texts
// trimmed; null or a blank text clears a key, the last member taking its
// place), checked, saved, then the after-save hook and section_answer.
// Refusals: 400 invalid_request "patch is missing: the request body must give it" or the JSON reader's
// sentence; 400 invalid_params "{label} sets an unknown parameter \"{key}\""
// or the schema check's sentence; 422 not_saved
// "failed to save {label}: {reason}".
service::Response patch_section(const SectionRoute& route, const service::Request& request);

// 200 with the schema text as rendered, "application/json".
service::Response section_schema(const SectionRoute& route);

}  // namespace kolvo::server
