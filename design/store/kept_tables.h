// What a design file holds that this version does not read, carried from the
// open to every save of the design, under its own name or another: the
// tables of another program or a later version (rows, storage classes,
// indexes and AUTOINCREMENT marks as they were) and the header's user
// version. They are taken from the file as the open read it, so a save
// writes back what the design was read with, never a later change of another
// program's. What cannot be made again (a virtual table, a table whose stored
// text does not run) is named at open as dropped by a save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "design/store/repair_report.h"
#include "design/store/sqlite.h"

namespace kolvo::design::store {

struct KeptFileParts {
  std::string image;                // a database of the kept tables alone; empty: none
  std::vector<std::string> tables;  // their names, in the order made
  std::int64_t user_version = 0;
};

// From an open's checked, migrated copy; each table kept or dropped is a
// finding in `notes`. None when there is nothing to keep.
Result<std::shared_ptr<const KeptFileParts>> keep_file_parts(Connection& copy, RepairReport& notes);

// Into a save's new database, whose own tables are written.
Status restore_file_parts(const KeptFileParts& parts, Connection& database);

}  // namespace kolvo::design::store
