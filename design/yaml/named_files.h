// Files a YAML design names are outside input: a design from anyone must not
// make the program read a private file. So a name is used only inside the
// roots (the opened design's folder and the caller's trusted folders, none by
// default); one outside is refused, never read.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "design/store/open_budget.h"
#include "design/yaml/loader/doc_builder.h"

namespace kolvo::design::yaml {

inline constexpr std::string_view kOutsideRootsCode = "outside_design_folder";
// Where a link loop leads cannot be told, so it is refused with "{name} is a
// loop of symbolic links".
inline constexpr std::string_view kLinkLoopCode = "link_loop";

// A leading "~" becomes $HOME when set (undecodable bytes as U+FFFD); a
// relative path is joined to the base folder; "." and ".." resolved by name.
// It and its canonical path (when the file exists) must lie inside a root, else
// "{name} lies outside the design's folder" and kOutsideRootsCode; so is a name
// holding a NUL.
Result<std::string> resolve_design_path(std::string_view name, std::string_view base_folder,
                                        std::span<const std::string> roots);

// The check alone, for a path already absolute and normalised; the refusal
// names `name` as written.
Result<std::string> check_inside_roots(std::string path, std::string_view name, std::span<const std::string> roots);

// `path` absolute: a regular file of at most 16 MiB through the checked reader
// ("cannot read {path}: {reason}"), then load_yaml_documents; with a budget,
// the text is charged to what the open has left; with `places`, each
// document's value places.
Result<std::vector<document::ValueTree>> read_yaml_file(const std::string& path, store::OpenBudget* budget = nullptr,
                                                        std::vector<YamlPlaces>* places = nullptr);

}  // namespace kolvo::design::yaml
