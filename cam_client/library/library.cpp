/*
 * Fills a LibrarySnapshot from the server and then applies library events to it. A full read sends
 * four GET requests in turn, each through one shared path that checks the status, parses the body
 * and accepts nothing after the array. An event changes one list of the snapshot handed in, picked
 * by its kind, and comes back with the id and, for an upsert, the decoded record. Decoding comes
 * before the list is touched, so a record that fails leaves it as it was. Entries are matched by
 * id alone.
 */
#include "cam_client/library/library.h"

#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "cam_client/reducer/state_ops.h"
#include "cam_client/reducer/values.h"

namespace kolvo::cam_client {

namespace {

template <class Read>
auto read_list_answer(const CamClient& client, const char* path, Read read)
    -> CamResult<typename decltype(read(std::declval<JsonReader&>()))::value_type> {
  using List = typename decltype(read(std::declval<JsonReader&>()))::value_type;
  KOLVO_TRY(CamAnswer answer, execute(client, new_request(client, "GET", path)));
  // The status is checked before the body, so a failed request with an empty body is an error and
  // not an empty list.
  if (!is_success(answer)) return cam_fail(error_from_response(answer));
  if (answer.body.empty()) return List();
  JsonReader in = cam_text_reader(answer.body);
  auto list = read(in);
  if (!list) return cam_fail(malformed_response_error(answer.status, list.error().message));
  // Text left after the array fails the whole answer, even though the list itself decoded.
  if (Status end = in.finish(); !end) return cam_fail(malformed_response_error(answer.status, end.error().message));
  return std::move(*list);
}

template <class R>
auto record_list(const CamRecordSpec<R>& (*fields)()) {
  return [fields](JsonReader& in) { return ListForm<RecordForm<R>>{{fields}}.text(in); };
}

template <class R>
void upsert(std::vector<R>& list, const R& record) {
  // Replacing in place keeps the entry's position. With ids a, b, a, a new a overwrites index 0
  // and leaves index 2, while an id not held goes to the end.
  for (R& held : list)
    if (held.id == record.id) {
      held = record;
      return;
    }
  list.push_back(record);
}

template <class R>
void remove_all(std::vector<R>& list, const std::string& id) {
  std::erase_if(list, [&](const R& held) { return held.id == id; });
}

}  // namespace

const CamRecordSpec<MaterialDto>& material_spec() {
  using T = MaterialDto;
  static const CamRecordSpec<T> fields = cam_record<T>(
      "MaterialDto", {cam_field("id", FieldNeed::Defaulted, &T::id, TextForm{}),
                      cam_field("name", FieldNeed::Defaulted, &T::name, TextForm{}),
                      cam_field("category", FieldNeed::Defaulted, &T::category, OptionalForm<TextForm>{}),
                      cam_field("meta", FieldNeed::Defaulted, &T::meta, RecordForm<LibraryMeta>{&library_meta_spec})});
  return fields;
}

CamResult<LibrarySnapshot> seed_library(const CamClient& client) {
  // A failed request returns at once: if /tools fails, /materials is not asked for and the
  // machines already read are dropped with this local.
  LibrarySnapshot snapshot;
  KOLVO_TRY(snapshot.machines, read_list_answer(client, "/machines", [](JsonReader& in) {
              return api_model::list_form([](JsonReader& r) { return decode_machine_text(r); })(in);
            }));
  KOLVO_TRY(snapshot.tools, read_list_answer(client, "/tools", record_list(&tool_spec)));
  KOLVO_TRY(snapshot.materials, read_list_answer(client, "/materials", record_list(&material_spec)));
  KOLVO_TRY(snapshot.tool_presets, read_list_answer(client, "/tool_presets", record_list(&tool_preset_spec)));
  return snapshot;
}

std::vector<std::string> tool_preset_materials(const ToolPresetDto& preset) {
  std::vector<std::string> out;
  auto found = preset.properties.find("materials");
  if (found == preset.properties.end() || !found->is_string()) return out;
  std::string_view rest = found->get_ref<const std::string&>();
  // For " oak,,ply" the passes see " oak", "" and "ply", and the result is oak and ply.
  for (;;) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = unicode::trim_white_space(rest.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    // The last piece has no comma after it. Without this break npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

CamResult<LibraryEvent> apply_library_event(std::string_view kind, std::string_view action, const ordered_json& payload,
                                            LibrarySnapshot& snapshot) {
  LibraryEvent event{std::string(kind), std::string(action), {}, std::nullopt};
  if (action == "deleted") {
    const ordered_json* id = find_payload_member(payload, std::string(kind) + "_id");
    event.id = id == nullptr ? std::string() : value_as_text(*id);
    if (kind == "machine")
      remove_all(snapshot.machines, event.id);
    else if (kind == "material")
      remove_all(snapshot.materials, event.id);
    else if (kind == "tool")
      remove_all(snapshot.tools, event.id);
    else
      remove_all(snapshot.tool_presets, event.id);
    return event;
  }
  // A payload without the member is decoded as null, so the record's decoder decides the outcome
  // and its message goes into the error.
  static const ordered_json null_value;
  const ordered_json* member = find_payload_member(payload, kind);
  const ordered_json& value = member == nullptr ? null_value : *member;
  if (value.is_object())
    if (const ordered_json* id = find_payload_member(value, "id")) event.id = value_as_text(*id);
  auto malformed = [&](const Error& error) {
    return cam_fail(CamError::protocol("malformed library " + std::string(kind) + ": " + error.message));
  };
  if (kind == "machine") {
    Result<MachineDto> read = decode_machine(value);
    if (!read) return malformed(read.error());
    // The list takes its copy first, since the next line moves the record out.
    upsert(snapshot.machines, *read);
    event.entry = LibraryEntry(std::make_unique<MachineDto>(std::move(*read)));
  } else if (kind == "material") {
    Result<MaterialDto> read = read_cam_value(material_spec(), value);
    if (!read) return malformed(read.error());
    upsert(snapshot.materials, *read);
    event.entry = LibraryEntry(std::move(*read));
  } else if (kind == "tool") {
    Result<ToolDto> read = read_cam_value(tool_spec(), value);
    if (!read) return malformed(read.error());
    upsert(snapshot.tools, *read);
    event.entry = LibraryEntry(std::move(*read));
  } else {
    Result<ToolPresetDto> read = read_tool_preset_payload(value);
    if (!read) return malformed(read.error());
    upsert(snapshot.tool_presets, *read);
    event.entry = LibraryEntry(std::move(*read));
  }
  return event;
}

}  // namespace kolvo::cam_client
