// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the test ends. Failing to make it fails the test.
#pragma once

#include <string>
#include <string_view>

namespace kolvo::test_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace kolvo::test_support
