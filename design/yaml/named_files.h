// The files a YAML design names (data files, libraries, includes, art, fonts)
// are outside input: a design from anyone must not make the program read a
// private file. So a name is used only inside the roots: the folder of the
// design that was opened (the first of an include chain) and the folders the
// caller trusts, none by default. A name outside them is refused, never read.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "design/store/open_budget.h"

namespace kolvo::design::yaml {

// The error code of a name refused for lying outside the roots.
inline constexpr std::string_view kOutsideRootsCode = "outside_design_folder";
// The error code of a name whose symbolic links lead round in a loop: where
// it leads cannot be told, so it is refused with "{name} is a loop of
// symbolic links".
inline constexpr std::string_view kLinkLoopCode = "link_loop";

// The path a name written in a design stands for: a leading "~" becomes $HOME
// when it is set (undecodable bytes as U+FFFD); an absolute path stays, any
// other is joined to the base folder; "." and ".." are then resolved by name.
// The result is used only when it, and its canonical path when the file
// exists, lie inside one of the roots (canonical folders); otherwise it fails
// with "{name} lies outside the design's folder" and kOutsideRootsCode. A name
// holding a NUL character is refused the same way.
Result<std::string> resolve_design_path(std::string_view name, std::string_view base_folder,
                                        std::span<const std::string> roots);

// The check alone, for a path already resolved (absolute, normalised) by the
// rules of its own document: `path` itself when it and its canonical path lie
// inside a root, else the refusal above naming `name` (the text as written).
Result<std::string> check_inside_roots(std::string path, std::string_view name, std::span<const std::string> roots);

// The documents of the YAML file at `path` (absolute): a regular file of at
// most 16 MiB read through the checked reader ("cannot read {path}: {reason}"),
// then load_yaml_documents with the path as its name; with a budget, the text
// draws on (and is charged to) what the open has left.
Result<std::vector<document::ValueTree>> read_yaml_file(const std::string& path, store::OpenBudget* budget = nullptr);

}  // namespace kolvo::design::yaml
