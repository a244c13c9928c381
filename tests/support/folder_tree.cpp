/*
 * Reads a directory into a map from relative path to contents, with marker strings standing for
 * directories and links, so that two snapshots can be compared entry by entry. Printing shortens
 * file contents to a size and digest, while the comparison works on the full strings.
 */
#include "tests/support/folder_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "tests/support/whole_file.h"

namespace kolvo::test_support {

namespace fs = std::filesystem;

FolderTree folder_tree(const fs::path& folder) {
  FolderTree out;
  std::error_code error;
  // A missing folder gives an empty tree and no test failure; errors while listing do fail the
  // test.
  if (!fs::exists(fs::symlink_status(folder, error))) return out;
  fs::recursive_directory_iterator it(folder, error);
  // Bounded by the entries on disk: each is visited once, links not entered.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Lexical: fs::relative would resolve a link and list it under its target.
    const std::string rel = it->path().lexically_relative(folder).string();
    // Links are tested first because is_directory follows them and would record a link to a
    // directory as "<dir>".
    if (it->is_symlink(error)) {
      out[rel] = "<link to " + fs::read_symlink(it->path(), error).string() + ">";
      it.disable_recursion_pending();
    } else if (it->is_directory(error)) {
      out[rel] = "<dir>";
    } else {
      out[rel] = file_text(it->path());
    }
    // Leave before the increment, which would overwrite the error reported below.
    if (error) break;
  }
  if (error) ADD_FAILURE() << "cannot list " << folder.string() << ": " << error.message();
  return out;
}

void PrintTo(const FolderTree& tree, std::ostream* out) {
  *out << tree.size() << " entries";
  for (const auto& [path, bytes] : tree) {
    *out << "\n  " << path;
    if (bytes == "<dir>" || bytes.starts_with("<link to ")) {
      *out << " " << bytes;
      continue;
    }
    // FNV-1a: a stable digest, so that two printed trees compare by eye.
    std::uint64_t digest = 14695981039346656037ull;
    // Without the cast, a negative char would sign-extend and disturb the upper bits.
    for (const char c : bytes) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    *out << " (" << bytes.size() << " bytes, " << hex << ")";
  }
}

// {a:1, b:2} against {b:3, c:4} gives "a (only in the first)", "b", "c (only in the second)".
std::vector<std::string> differing_entries(const FolderTree& first, const FolderTree& second) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : first) {
    const auto other = second.find(name);
    if (other == second.end()) {
      out.push_back(name + " (only in the first)");
    } else if (other->second != bytes) {
      out.push_back(name);
    }
  }
  for (const auto& [name, bytes] : second)
    if (!first.contains(name)) out.push_back(name + " (only in the second)");
  return out;
}

}  // namespace kolvo::test_support
