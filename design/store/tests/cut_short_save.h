// Another program's save of a design cut short, for the tests of opening
// what it leaves: changed pages spilled into the file (a tiny cache) before
// the commit that never came, a hot journal of the pages as they were beside
// it. Made without a second process (a fork in a threaded test process can
// deadlock): a transaction of a copy is left open while the copy and its
// journal are taken as they stand on disk, then rolled back.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kolvo::design::store::crafted {

// `change` is the statement the cut-short transaction begins with (what the
// file would have held had it been committed).
inline void cut_short_save(const std::string& path, std::string_view change) {
  namespace fs = std::filesystem;
  const std::string work = path + ".work";
  fs::copy_file(path, work, fs::copy_options::overwrite_existing);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open_v2(work.c_str(), &writer, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
  const std::string script = "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2; BEGIN; " + std::string(change) +
                             " CREATE TABLE junk(x); "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                             "INSERT INTO junk SELECT zeroblob(3000) FROM n;";
  const int wrote = sqlite3_exec(writer, script.c_str(), nullptr, nullptr, nullptr);
  std::error_code copied;
  if (wrote == SQLITE_OK) fs::copy_file(work, path, fs::copy_options::overwrite_existing, copied);
  if (wrote == SQLITE_OK && !copied) {
    fs::copy_file(work + "-journal", path + "-journal", fs::copy_options::overwrite_existing, copied);
  }
  sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  fs::remove(work);
  ASSERT_EQ(wrote, SQLITE_OK);
  ASSERT_FALSE(copied) << copied.message();
  ASSERT_TRUE(fs::exists(path + "-journal"));
}

}  // namespace kolvo::design::store::crafted
