#include "design/yaml/named_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/unicode.h"
#include "design/yaml/loader/yaml_load.h"
#include "base/xml/checked_file.h"

namespace kolvo::design::yaml {
namespace {

namespace fs = std::filesystem;

// Whether `path` is `root` or lies below it, by whole names (both absolute and
// normalised).
bool lies_inside(const fs::path& path, const fs::path& root) {
  auto at = path.begin();
  for (auto part = root.begin(); part != root.end(); ++part) {
    if (part->empty()) continue;  // a root written with a trailing separator
    if (at == path.end() || *at != *part) return false;
    ++at;
  }
  return true;
}

bool inside_any(const fs::path& path, std::span<const std::string> roots) {
  for (const std::string& root : roots)
    if (!root.empty() && lies_inside(path, fs::path(root).lexically_normal())) return true;
  return false;
}

std::string home_expanded(std::string_view name) {
  if (!name.starts_with("~")) return std::string(name);
  const char* home = std::getenv("HOME");
  if (home == nullptr) return std::string(name);
  std::string text = unicode::lossy_utf8(home);
  text.append(name.substr(1));
  return text;
}

}  // namespace

Result<std::string> check_inside_roots(std::string path_text, std::string_view name,
                                       std::span<const std::string> roots) {
  const auto refuse = [&name] {
    return fail(std::string(name) + " lies outside the design's folder", std::string(kOutsideRootsCode));
  };
  if (path_text.find('\0') != std::string::npos || name.find('\0') != std::string_view::npos) return refuse();
  const fs::path path = fs::path(path_text).lexically_normal();
  if (!path.is_absolute() || !inside_any(path, roots)) return refuse();
  // A link inside the folder may point anywhere: where the name really leads
  // must lie inside too.
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  if (!error) {
    if (!inside_any(canonical, roots)) return refuse();
    return path.string();
  }
  // Missing (it fails when read): the nearest existing folder decides. A
  // dangling or looping link is refused: where it leads cannot be told.
  if (error == std::errc::too_many_symbolic_link_levels) {
    return fail(std::string(name) + " is a loop of symbolic links", std::string(kLinkLoopCode));
  }
  if (fs::is_symlink(fs::symlink_status(path, error))) return refuse();
  const fs::path existing = fs::weakly_canonical(path, error);
  if (error || !inside_any(existing, roots)) return refuse();
  return path.string();
}

Result<std::string> resolve_design_path(std::string_view name, std::string_view base_folder,
                                        std::span<const std::string> roots) {
  fs::path path(home_expanded(name));
  if (!path.is_absolute()) path = fs::path(base_folder) / path;
  return check_inside_roots(path.string(), name, roots);
}

Result<std::vector<document::ValueTree>> read_yaml_file(const std::string& path, store::OpenBudget* budget,
                                                        std::vector<YamlPlaces>* places) {
  Result<std::string> bytes = read_checked_file(path, CheckedFileKind::Text);
  if (!bytes) return fail("cannot read " + bytes.error().message);
  // A design text that says one key twice would lose the first without a word.
  if (budget == nullptr) return load_yaml_documents(*bytes, path, nullptr, DuplicateKeys::Refuse, places);
  const store::OpenLimits& limits = budget->limits();
  YamlAllowance allowance;
  allowance.values = limits.values - std::min(budget->values, limits.values);
  allowance.bytes = std::min(limits.bytes - std::min(budget->bytes, limits.bytes),
                             limits.yaml_text_bytes - std::min(budget->yaml_text_bytes, limits.yaml_text_bytes));
  KOLVO_TRY(std::vector<document::ValueTree> documents, load_yaml_documents(*bytes, path, &allowance, DuplicateKeys::Refuse, places));
  KOLVO_TRY_STATUS(budget->take_values(allowance.used_values));
  KOLVO_TRY_STATUS(budget->take_bytes(allowance.used_bytes));
  KOLVO_TRY_STATUS(budget->take_yaml_text(allowance.used_bytes));
  return documents;
}

}  // namespace kolvo::design::yaml
