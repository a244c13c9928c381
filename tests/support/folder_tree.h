// Every entry below a folder, by its path relative to the folder: a file's
// bytes, "<dir>" for a folder, "<link to TARGET>" for a link (never followed),
// for tests that check an operation left a folder as it was or made exactly
// the files it should. A folder that does not exist lists as empty; one that
// cannot be read fails the test naming it.
//
// A failed comparison of two trees prints each entry as its path, size and
// digest, a line each, never the bytes: an export's tree holds megabytes of
// models, and gtest's line diff of two such printed trees takes memory the
// square of their lines (it once took 23 GB before the kernel ended the test).
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kolvo::test_support {

struct FolderTree : std::map<std::string, std::string> {
  using std::map<std::string, std::string>::map;
};

// How gtest prints a tree (found by argument-dependent lookup).
void PrintTo(const FolderTree& tree, std::ostream* out);

FolderTree folder_tree(const std::filesystem::path& folder);

// The entries whose bytes differ between two trees, then those in one only
// (named with " (only in the first)" or " (only in the second)"): empty when
// the trees are the same, byte for byte.
std::vector<std::string> differing_entries(const FolderTree& first, const FolderTree& second);

}  // namespace kolvo::test_support
