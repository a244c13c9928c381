#include "server/settings/routes/section_routes.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"
#include "api_model/schema_check.h"
#include "base/log.h"
#include "base/unicode.h"
#include "document/settings/settings_json.h"
#include "document/settings/settings_validation.h"
#include "server/designs/frame/frame.h"
#include "server/error/api_error.h"
#include "server/settings/store/settings_file.h"

namespace kolvo::server {

namespace {

using json = nlohmann::ordered_json;
using document::ValueTree;

constexpr std::string_view kSectionTarget = "kolvo_server::settings::section";

service::Response json_response(std::string body) {
  return service::Response::with_body(200, JsonAnswer::content_type, std::move(body));
}

service::Response refusal(std::string_view code, std::string message) {
  return error_response(api_error(code, std::move(message)));
}

// A request's JSON value as the settings file keeps it: members in order,
// integers as integers (an unsigned one past the signed range as a float).
ValueTree tree_of_json(const json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      ValueTree::Map map;
      for (const auto& [key, member] : value.items()) map.insert_or_assign(key, tree_of_json(member));
      return ValueTree::map(std::move(map));
    }
    case json::value_t::array: {
      ValueTree::List list;
      for (const json& element : value) list.push_back(tree_of_json(element));
      return ValueTree::list(std::move(list));
    }
    case json::value_t::string: return ValueTree::text(value.get<std::string>());
    case json::value_t::boolean: return ValueTree::boolean(value.get<bool>());
    case json::value_t::number_integer: return ValueTree::integer(value.get<std::int64_t>());
    case json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return ValueTree::integer(static_cast<std::int64_t>(number));
      return ValueTree::real(static_cast<double>(number));
    }
    case json::value_t::number_float: return ValueTree::real(value.get<double>());
    default: return ValueTree{};
  }
}

json json_of_tree(const ValueTree& value) {
  struct Visit {
    json operator()(const ValueTree::Map& map) const {
      json object = json::object();
      for (const auto& [key, member] : map) object[key] = json_of_tree(member);
      return object;
    }
    json operator()(const ValueTree::List& list) const {
      json array = json::array();
      for (const ValueTree& element : list) array.push_back(json_of_tree(element));
      return array;
    }
    json operator()(std::int64_t number) const { return number; }
    json operator()(double number) const { return number; }
    json operator()(const std::string& text) const { return text; }
    json operator()(bool flag) const { return flag; }
    json operator()(const ValueTree::Null&) const { return nullptr; }
  };
  return std::visit(Visit{}, value.value);
}

// The table without `key`: its last member moves into the freed place, the
// others keep theirs.
SettingsDocument without_key(const SettingsDocument& table, std::string_view key) {
  std::vector<std::pair<std::string, ValueTree>> members(table.begin(), table.end());
  for (std::size_t at = 0; at < members.size(); ++at) {
    if (members[at].first != key) continue;
    if (at + 1 != members.size()) members[at] = std::move(members.back());
    members.pop_back();
    break;
  }
  SettingsDocument rebuilt;
  for (auto& [name, member] : members) rebuilt.insert_or_assign(std::move(name), std::move(member));
  return rebuilt;
}

// The patch laid over the table member by member, in the patch's order.
SettingsDocument merged_table(SettingsDocument table, const json& patch) {
  for (const auto& [key, value] : patch.items()) {
    std::optional<ValueTree> set;
    if (value.is_string()) {
      const std::string_view trimmed = unicode::trim_white_space(value.get_ref<const std::string&>());
      if (!trimmed.empty()) set = ValueTree::text(std::string(trimmed));
    } else if (!value.is_null()) {
      set = tree_of_json(value);
    }
    if (set) {
      table.insert_or_assign(key, std::move(*set));
    } else if (table.contains(key)) {
      table = without_key(table, key);
    }
  }
  return table;
}

bool schema_has(const document::SettingsSchema& schema, std::string_view key) {
  for (const document::SettingEntry& entry : schema.entries)
    if (entry.key() == key) return true;
  return false;
}

struct PatchBody {
  std::optional<json> patch;
};

// The body's `patch` object, or the refusal. A top-level array is refused as
// the wrong type: the body is one object, not a record in array form.
Result<json, service::Response> read_patch(const service::Request& request) {
  FrameResult<std::string_view> text = read_body_string(request);
  if (!text) return Unexpected<service::Response>{std::move(text.error())};
  if (is_blank_body(*text))
    return Unexpected<service::Response>{refusal("invalid_request", api_model::missing_member_sentence("patch"))};
  api_model::JsonReader in(*text);
  in.set_string_limit(api_model::kRequestTextChars);
  const auto refused = [](const Error& error) {
    return Unexpected<service::Response>{refusal("invalid_request", error.message)};
  };
  Result<api_model::JsonKind> kind = in.peek();
  if (!kind) return refused(kind.error());
  if (*kind != api_model::JsonKind::Object) {
    return refused(in.invalid_type("struct PatchRequest").error);
  }
  const api_model::JsonRecordSpec<PatchBody> fields{
      "PatchRequest",
      {api_model::json_field("patch", api_model::FieldNeed::Optional, &PatchBody::patch,
                             [](api_model::JsonReader& reader) { return api_model::read_json_value(reader); })}};
  Result<PatchBody> body = api_model::read_json_record(fields, in);
  if (!body) return refused(body.error());
  if (Status finished = in.finish(); !finished) return refused(finished.error());
  if (!body->patch || !body->patch->is_object())
    return Unexpected<service::Response>{refusal("invalid_request", api_model::missing_member_sentence("patch"))};
  return std::move(*body->patch);
}

}  // namespace

SectionRoute section_route(SettingsSection section, AfterSave after_save, bool setup_form) {
  auto schema_text = std::make_shared<const std::string>(document::to_json_schema(*section.schema));
  auto form = std::make_shared<const json>(json::parse(*schema_text));
  return SectionRoute{std::move(section), std::move(schema_text), std::move(form), std::move(after_save), setup_form};
}

namespace {

// The section's answer: its set values (for the setup, wrapped with whether
// one was ever saved), and after a write the lines of the file it could not
// read, which the write kept as they were.
service::Response answer_of(const SectionRoute& route, const SettingsDocument& values, bool saved,
                            const std::vector<std::string>& unread) {
  json answer = json_of_tree(ValueTree::map(values));
  if (route.setup_form) {
    json wrapped = json::object();
    wrapped["saved"] = saved;
    wrapped["stock"] = std::move(answer);
    answer = std::move(wrapped);
  }
  if (!unread.empty()) answer["unread_lines"] = unread;
  Result<std::string> text = api_model::json_value_text(answer);
  if (!text) return error_response(failed_task_error(text.error().message));
  return json_response(std::move(*text));
}

}  // namespace

service::Response section_answer(const SectionRoute& route) {
  const SettingsDocument values = load_section(route.section);
  bool saved = false;
  if (route.setup_form) {
    Result<std::optional<SettingsDocument>> table = read_settings_section(*route.section.files, route.section.name);
    if (!table)
      log::warn(kSectionTarget, "Ignoring the unreadable " + route.section.title + ": " + table.error().message);
    saved = table && table->has_value();
  }
  return answer_of(route, values, saved, {});
}

service::Response patch_section(const SectionRoute& route, const service::Request& request) {
  Result<json, service::Response> patch = read_patch(request);
  if (!patch) return std::move(patch.error());
  const SettingsSection& section = route.section;
  for (const auto& [key, value] : patch->items()) {
    if (!schema_has(*section.schema, key))
      return refusal("invalid_params", section.title + " sets an unknown parameter \"" + key + "\"");
  }
  // Each value given of its entry's kind, as the section's served schema
  // says: a text where a number belongs would be stored as sent and read
  // back as the default, `true` where a text belongs stored as the value.
  if (Status given = api_model::check_form_values(*patch, *route.form); !given)
    return refusal("invalid_params", given.error().message);
  {
    const mark_base::Settings given_values = settings_of(keep_schema_values(*section.schema, merged_table({}, *patch)));
    if (Status given = document::check_given_settings(section.schema->entries, given_values); !given) return refusal("invalid_params", given.error().message);
  }
  const auto not_saved = [&section](const std::string& reason) {
    return refusal("not_saved", "failed to save " + section.title + ": " + reason);
  };
  bool unchanged = false;
  SettingsDocument written;
  std::vector<std::string> unread;
  {
    SettingsStore& store = *section.files;
    std::lock_guard lock(store.cache_lock);
    // The file read, changed and written under its turn, so a write another
    // process made since this one's last read is what the patch lands on.
    Result<SettingsFileTurn> turn = SettingsFileTurn::take(store);
    if (!turn) return not_saved(turn.error().message);
    Result<SettingsDocument> document = read_settings_document(store, &*turn);
    if (!document) return not_saved(document.error().message);
    SettingsDocument current;
    const ValueTree* member = document->find(section.name);
    const bool saved = member != nullptr && !member->is_null();
    if (saved) {
      const auto* table = std::get_if<ValueTree::Map>(&member->value);
      if (table == nullptr) return not_saved("section " + section.name + " of " + store.config + " is not a table");
      current = *table;
    }
    SettingsDocument merged = merged_table(current, *patch);
    const mark_base::Settings values = settings_of(keep_schema_values(*section.schema, merged));
    if (Status valid = document::validate_settings(section.schema->entries, values); !valid)
      return refusal("invalid_params", valid.error().message);
    if (section.check) {
      if (Status fits = section.check(values); !fits) return refusal("invalid_params", fits.error().message);
    }
    // A saved section the patch leaves as it is: the file is not written and
    // the open design not rebuilt.
    unchanged = saved && merged == current;
    written = keep_schema_values(*section.schema, merged);
    if (!unchanged) {
      document->insert_or_assign(section.name, ValueTree::map(std::move(merged)));
      if (Status wrote = write_settings_document(store, *document, &*turn); !wrote)
        return not_saved(wrote.error().message);
    }
    unread = unread_settings_lines(store);
  }
  if (route.after_save && !unchanged) route.after_save();
  // What this patch wrote, not a later read: another process may write the
  // file the moment the turn is given up.
  return answer_of(route, written, true, unread);
}

service::Response section_schema(const SectionRoute& route) { return json_response(*route.schema_text); }

}  // namespace kolvo::server
