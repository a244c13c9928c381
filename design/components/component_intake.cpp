/*
 * Reads library text through an open descriptor, parses it as TOML and rewrites the file names
 * inside components. Reading and taking in are separate entry points: read_toml_document yields a
 * parsed document, while take_in_component works on a table handed to it. The latter sends a lone
 * item, or a bundle member without `use`, through normalize_component_item, which asks the catalog
 * for the product, resolves its file parameters and then goes through the decals.
 * take_in_component works on a copy, so a failure leaves its input as it was;
 * normalize_component_item edits its argument directly.
 */
#include "design/components/component_intake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"
#include "design/components/file_references.h"
#include "design/components/toml_table.h"
#include "definition/toml_document.h"

namespace kolvo::design {
namespace {

constexpr std::string_view kAssetPrefix = "asset:";

// Opened without blocking and checked on the open descriptor, so a FIFO or a
// device put in the file's place is refused rather than read.
Result<std::string> read_library_text(const std::string& path) {
  auto failure = [&path](std::string_view reason) { return fail(path + ": " + std::string(reason)); };
  // open() takes a C string and would stop at the first NUL, opening a shorter name than the one
  // asked for.
  if (path.find('\0') != std::string::npos) return failure("the path holds a NUL character");
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return failure(std::strerror(errno));
  const int fd = file.get();
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return failure("not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > kComponentLibraryReadMaxBytes)
    return failure("the file is larger than " + std::to_string(kComponentLibraryReadMaxBytes) + " bytes");
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A signal arrived before any data did; the read is simply repeated.
      if (errno == EINTR) continue;
      return failure(std::strerror(errno));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // fstat gave the size at one moment only, and the file may grow while it is read. Checking
    // after each append keeps the text from passing the bound by more than one 64 KiB buffer.
    if (text.size() > kComponentLibraryReadMaxBytes)
      return failure("the file is larger than " + std::to_string(kComponentLibraryReadMaxBytes) + " bytes");
  }
  return text;
}

bool is_file_name_text(const TomlValue& value) {
  return value.is_string() && !value.as_string().empty() && !value.as_string().starts_with(kAssetPrefix);
}

// The product's schema says which keys hold file names. Keys that `params` lacks are not added,
// and a value that is no file name text stays as written.
Status resolve_file_params(TomlValue::Table& params, const product::Product& product, std::string_view base_folder) {
  KOLVO_TRY(std::vector<std::string> keys, product_file_params(product));
  for (const std::string& key : keys) {
    TomlValue* value = find_entry(params, key);
    if (value != nullptr && is_file_name_text(*value))
      *value = TomlValue::string(resolve_file_reference(value->as_string(), base_folder));
  }
  return ok();
}

// Works on a copy of the decal. Without a `kind` the text is empty, which matches none of the
// kinds whose names are resolved, so payload and font then stay as they are.
Result<TomlValue> normalized_decal(const TomlValue& given, std::string_view base_folder) {
  TomlValue decal = given.is_table() ? given : TomlValue::table({});
  TomlValue::Table& fields = decal.as_table();
  const std::string kind = value_text(decal.find("kind"), "");
  if (TomlValue* payload = find_entry(fields, "payload"); payload != nullptr && payload->is_string()) {
    KOLVO_TRY(std::string resolved, resolve_decal_payload(kind, payload->as_string(), base_folder));
    *payload = TomlValue::string(std::move(resolved));
  }
  if (TomlValue* font = find_entry(fields, "font");
      font != nullptr && font->is_string() && !font->as_string().empty()) {
    KOLVO_TRY(std::string resolved, resolve_decal_font(kind, font->as_string(), base_folder));
    *font = TomlValue::string(std::move(resolved));
  }
  return decal;
}

}  // namespace

Result<TomlValue> read_toml_document(std::string_view path) {
  const std::string path_text(path);
  KOLVO_TRY(std::string text, read_library_text(path_text));
  Result<TomlValue, definition::TomlSyntaxError> parsed =
      definition::parse_toml(text, definition::TomlParseOptions{.datetimes_as_text = false});
  if (!parsed) {
    const definition::TomlSyntaxError& error = parsed.error();
    std::string message = "invalid TOML library: " + path_text + ": " + error.message;
    // The position is added only when the parser knows one; otherwise the message ends with the
    // parser's own text.
    if (error.region.known())
      message += " at line " + std::to_string(error.region.begin.line) + ", column " +
                 std::to_string(error.region.begin.column);
    return fail(std::move(message));
  }
  return std::move(parsed).value();
}

// A failing decal leaves `decals` untouched, but `params` may already hold resolved names by then,
// so after a failure the item should not be used as if unchanged.
Status normalize_component_item(TomlValue& item, std::string_view base_folder, const Catalog& catalog) {
  if (!item.is_table()) item = TomlValue::table({});
  TomlValue::Table& fields = item.as_table();
  if (const TomlValue* product_id = item.find("product")) {
    const TomlValue* given = item.find("params");
    TomlValue params = given != nullptr && given->is_table() ? *given : TomlValue::table({});
    // A product the catalog does not know skips the resolving only: `params = 5` still becomes an
    // empty table below.
    if (std::shared_ptr<const Product> product = catalog.find_product(value_text(product_id, ""))) {
      KOLVO_TRY_STATUS(resolve_file_params(params.as_table(), *product, base_folder));
    }
    set_entry(fields, "params", std::move(params));
  }
  if (TomlValue* decals = find_entry(fields, "decals"); decals != nullptr && decals->is_array()) {
    // Collected aside and put in place only once all decals have resolved.
    TomlValue::Array resolved;
    resolved.reserve(decals->as_array().size());
    for (const TomlValue& decal : decals->as_array()) {
      KOLVO_TRY(TomlValue one, normalized_decal(decal, base_folder));
      resolved.push_back(std::move(one));
    }
    *decals = TomlValue::array(std::move(resolved));
  }
  return ok();
}

Result<TomlValue> take_in_component(const TomlValue& document, std::string_view base_folder,
                                    const Catalog& catalog) {
  TomlValue component = document.is_table() ? document : TomlValue::table({});
  TomlValue* items = find_entry(component.as_table(), "items");
  // The presence of `items` alone makes a bundle, whatever its kind: `items = 5` gives a bundle
  // with no members, and a `product` beside it is not normalised.
  if (items == nullptr) {
    KOLVO_TRY_STATUS(normalize_component_item(component, base_folder, catalog));
    return component;
  }
  TomlValue::Array members;
  if (items->is_array()) {
    members.reserve(items->as_array().size());
    for (const TomlValue& element : items->as_array()) {
      TomlValue member = element.is_table() ? element : TomlValue::table({});
      // `use` wins over `product`: a member holding both is left as written. A text element has
      // become an empty table, which has nothing to normalise and is kept as a member, so
      // expansion can report it.
      if (member.find("use") == nullptr) KOLVO_TRY_STATUS(normalize_component_item(member, base_folder, catalog));
      members.push_back(std::move(member));
    }
  }
  *items = TomlValue::array(std::move(members));
  return component;
}

}  // namespace kolvo::design
