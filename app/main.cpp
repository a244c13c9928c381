// The program entry. For now it answers the informational options only; the
// modes (GUI, --server, --export, --figures) join as they are built.
#include <cstdio>
#include <string_view>

#include "app/version.h"
#include "design/yaml/yaml_design.h"
#include "job/item_parts_probe.h"
#include "product/product_services.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: kolvo [OPTIONS]\n"
    "\n"
    "Design flat-pack goods cut from sheet stock.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print help\n"
    "  -V, --version  Print version\n"
    "\n"
    "The design window, the local server and the export modes are not built yet.\n";

}  // namespace

int main(int argc, char** argv) {
  kolvo::product::install_product_services();
  kolvo::design::yaml::install_yaml_design_reader();
  kolvo::job::install_item_parts_probe();
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-V" || arg == "--version") {
      std::printf("kolvo %s\n", KOLVO_VERSION);
      return 0;
    }
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    std::fprintf(stderr, "error: unexpected argument '%s'\n\n%s", argv[i], kUsage.data());
    return 2;
  }
  std::fputs(kUsage.data(), stdout);
  return 0;
}
