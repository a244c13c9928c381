// Fault injection for the store's writes, in the manner of SQLite's own test
// VFS: a VFS wrapping the default one and a table of file-system steps count
// every mutation of files under one folder (creating, writing, truncating,
// syncing, deleting, renaming, syncing the folder) and fail, or end the
// process at, the n-th.
#pragma once

#include <string>

#include "design/store/file_replace.h"

namespace kolvo::design::store::testing {

struct FaultPlan {
  std::string folder;  // only files under it count
  long fail_at = 0;    // the mutation that fails, counted from 1; 0: none
  bool kill = false;   // end the process with SIGKILL instead of failing
  long seen = 0;       // mutations so far
};

// The plan in force (one per process). Installing the VFS makes it SQLite's
// default for connections opened afterwards.
FaultPlan& fault_plan();
void install_fault_vfs();

// The file-system steps of the plan; install with ScopedFileSteps.
class FaultSteps final : public FileSteps {
 public:
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int fsync(int fd) override;
};

}  // namespace kolvo::design::store::testing
