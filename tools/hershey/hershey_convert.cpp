// hershey_convert JHF_DIR OUT_DIR: writes the nine line-font data texts of
// mark_base/fonts/ from the Hershey .jhf files (Debian's hershey-fonts-data
// installs them in /usr/share/hershey-fonts). Run it by hand after changing the
// conversion; the library embeds the committed texts, never the .jhf files.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/hershey/jhf_convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hershey_convert JHF_DIR OUT_DIR\n");
    return 2;
  }
  const std::string in_dir = argv[1];
  const std::string out_dir = argv[2];
  for (const auto& font_spec : kolvo::tools::hershey::builtin_font_specs()) {
    std::ifstream in(in_dir + "/" + font_spec.jhf_file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s/%s\n", in_dir.c_str(), font_spec.jhf_file.c_str());
      return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto text = kolvo::tools::hershey::convert_jhf(buffer.str(), font_spec);
    if (!text) {
      std::fprintf(stderr, "%s: %s\n", font_spec.jhf_file.c_str(), text.error().message.c_str());
      return 1;
    }
    std::ofstream out(out_dir + "/" + font_spec.output_file, std::ios::binary | std::ios::trunc);
    out << *text;
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s/%s\n", out_dir.c_str(), font_spec.output_file.c_str());
      return 1;
    }
  }
  return 0;
}
