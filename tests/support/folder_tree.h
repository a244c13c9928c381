// Every entry below a folder, by its path relative to the folder: a file's
// bytes, "<dir>" for a folder, "<link to TARGET>" for a link (never followed),
// for tests that check an operation left a folder as it was or made exactly
// the files it should. A folder that does not exist lists as empty; one that
// cannot be read fails the test naming it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kolvo::test_support {

using FolderTree = std::map<std::string, std::string>;

FolderTree folder_tree(const std::filesystem::path& folder);

// The entries whose bytes differ between two trees, then those in one only
// (named with " (only in the first)" or " (only in the second)"): empty when
// the trees are the same, byte for byte.
std::vector<std::string> differing_entries(const FolderTree& first, const FolderTree& second);

}  // namespace kolvo::test_support
