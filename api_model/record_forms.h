// Internal to the record writers of the API's answers (here and in the
// server's answer records): the two adapters every record function is written
// against. Include only from record writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_text.h"
#include "base/result.h"

namespace kolvo::api_model::record_forms {

using nlohmann::ordered_json;
namespace aj = api_model;

// One description of each record's members serves both forms: the record
// functions below are templates over these two adapters, which take the same
// calls and either write them (Direct) or store them (Value). A member order
// written once cannot differ between the forms.
class DirectArray;

class DirectObject {
 public:
  explicit DirectObject(aj::ObjectWriter writer) : writer_(std::move(writer)) {}
  Status str(std::string_view name, std::string_view value) { return aj::json_field_str(writer_, name, value); }
  Status opt_str(std::string_view name, const std::optional<std::string>& value) {
    return aj::json_field_opt_string(writer_, name, value);
  }
  Status i32(std::string_view name, std::int32_t value) { return aj::json_field_i32(writer_, name, value); }
  Status f64(std::string_view name, double value) { return aj::json_field_f64(writer_, name, value); }
  Status opt_i32(std::string_view name, std::optional<std::int32_t> value) {
    return aj::json_field_opt_i32(writer_, name, value);
  }
  Status opt_f64(std::string_view name, std::optional<double> value) {
    return aj::json_field_opt_f64(writer_, name, value);
  }
  Status boolean(std::string_view name, bool value) { return aj::json_field_bool(writer_, name, value); }
  Status strings(std::string_view name, const std::vector<std::string>& value) {
    return aj::json_field_string_list(writer_, name, value);
  }
  Status map(std::string_view name, const ordered_json& value) { return aj::json_write_map(writer_, name, value); }
  Result<DirectObject> object(std::string_view name, std::size_t) {
    KOLVO_TRY(aj::ObjectWriter child, aj::json_begin_object(writer_, name));
    return DirectObject(std::move(child));
  }
  Result<DirectArray> array(std::string_view name, std::size_t room);
  Status end() { return aj::json_end_object(writer_); }

 private:
  aj::ObjectWriter writer_;
};

class DirectArray {
 public:
  explicit DirectArray(aj::ArrayWriter writer) : writer_(std::move(writer)) {}
  Result<DirectObject> object(std::size_t) {
    KOLVO_TRY(aj::ObjectWriter child, aj::json_begin_object(writer_));
    return DirectObject(std::move(child));
  }
  Status end() { return aj::json_end_array(writer_); }

 private:
  aj::ArrayWriter writer_;
};

inline Result<DirectArray> DirectObject::array(std::string_view name, std::size_t) {
  KOLVO_TRY(aj::ArrayWriter child, aj::json_begin_array(writer_, name));
  return DirectArray(std::move(child));
}

// The direct adapter over a writer the caller keeps, for a record function
// that writes one array member: the enclosing object stays open after it.
class BorrowedDirect {
 public:
  explicit BorrowedDirect(aj::ObjectWriter& writer) : writer_(&writer) {}
  Result<DirectArray> array(std::string_view name, std::size_t) {
    KOLVO_TRY(aj::ArrayWriter child, aj::json_begin_array(*writer_, name));
    return DirectArray(std::move(child));
  }

 private:
  aj::ObjectWriter* writer_;
};

class ValueArray;

class ValueObject {
 public:
  explicit ValueObject(ordered_json& object) : object_(&object) {}
  Status str(std::string_view name, std::string_view value) {
    aj::value_field_str(*object_, name, value);
    return ok();
  }
  Status opt_str(std::string_view name, const std::optional<std::string>& value) {
    aj::value_field_opt_string(*object_, name, value);
    return ok();
  }
  Status i32(std::string_view name, std::int32_t value) {
    aj::value_field_i32(*object_, name, value);
    return ok();
  }
  Status f64(std::string_view name, double value) {
    aj::value_field_f64(*object_, name, value);
    return ok();
  }
  Status opt_i32(std::string_view name, std::optional<std::int32_t> value) {
    aj::value_field_opt_i32(*object_, name, value);
    return ok();
  }
  Status opt_f64(std::string_view name, std::optional<double> value) {
    aj::value_field_opt_f64(*object_, name, value);
    return ok();
  }
  Status boolean(std::string_view name, bool value) {
    aj::value_field_bool(*object_, name, value);
    return ok();
  }
  Status strings(std::string_view name, const std::vector<std::string>& value) {
    aj::value_field_string_list(*object_, name, value);
    return ok();
  }
  Status map(std::string_view name, const ordered_json& value) {
    aj::value_field_value(*object_, name, value);
    return ok();
  }
  Result<ValueObject> object(std::string_view name, std::size_t room) {
    return ValueObject(aj::value_field_object(*object_, name, room));
  }
  Result<ValueArray> array(std::string_view name, std::size_t room);
  Status end() { return ok(); }

 private:
  ordered_json* object_;
};

class ValueArray {
 public:
  explicit ValueArray(ordered_json& array) : array_(&array) {}
  Result<ValueObject> object(std::size_t room) { return ValueObject(aj::value_push_object(*array_, room)); }
  Status end() { return ok(); }

 private:
  ordered_json* array_;
};

inline Result<ValueArray> ValueObject::array(std::string_view name, std::size_t room) {
  return ValueArray(aj::value_field_array(*object_, name, room));
}

}  // namespace kolvo::api_model::record_forms
