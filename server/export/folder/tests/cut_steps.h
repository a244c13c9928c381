// Fault-injecting folder steps for the export tests: the steps of one export
// cut off after the k-th mutation (every later one fails with EIO without
// touching the disk, as a killed process would not touch it), or failing the
// k-th alone with EIO. The count is atomic: an export may run its writes on
// another thread than the test's.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "server/export/folder/export_folder.h"

namespace kolvo::server::testing {

class CutSteps final : public FolderSteps {
 public:
  enum class Mode { Cut, FailOne };
  CutSteps(Mode mode, int k) : mode_(mode), k_(k) {}
  explicit CutSteps(int k) : CutSteps(Mode::Cut, k) {}

  int openat(int dir, const char* name, int flags, mode_t mode) override {
    if ((flags & O_CREAT) != 0 && refuse()) return -1;
    return FolderSteps::openat(dir, name, flags, mode);
  }
  int mkdirat(int dir, const char* name, mode_t mode) override {
    return refuse() ? -1 : FolderSteps::mkdirat(dir, name, mode);
  }
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
    return refuse() ? -1 : FolderSteps::renameat(from_dir, from, to_dir, to);
  }
  int unlinkat(int dir, const char* name, int flags) override {
    return refuse() ? -1 : FolderSteps::unlinkat(dir, name, flags);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return refuse() ? -1 : FolderSteps::write(fd, data, size);
  }
  int fsync(int fd) override { return refuse() ? -1 : FolderSteps::fsync(fd); }
  // Whether the cut was reached.
  bool hit() const { return count_.load() >= k_; }

 private:
  bool refuse() {
    const int n = ++count_;
    const bool refused = mode_ == Mode::Cut ? n >= k_ : n == k_;
    if (refused) errno = EIO;
    return refused;
  }
  Mode mode_;
  int k_;
  std::atomic<int> count_{0};
};

}  // namespace kolvo::server::testing
