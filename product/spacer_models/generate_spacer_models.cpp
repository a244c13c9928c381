// Writes the source file that holds the shipped spacer models: each spacer's
// solid written by the STEP writer, kept as a text the program hands out
// unchanged. Run at build time; the argument is the file to write.
#include <cstdio>
#include <fstream>
#include <string>

#include "formats/step_model.h"
#include "product/spacer_models/spacer_shapes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_spacer_models OUTPUT.cpp\n");
    return 2;
  }
  std::string out =
      "// Written by generate_spacer_models at build time.\n"
      "#include \"product/printed_models.h\"\n\n"
      "namespace kolvo::product {\n\n"
      "std::optional<std::string_view> shipped_printed_model(std::string_view file) {\n";
  for (const kolvo::product::spacers::SpacerShape& shape : kolvo::product::spacers::kSpacerShapes) {
    auto solid = kolvo::product::spacers::spacer_solid(shape);
    if (!solid) {
      std::fprintf(stderr, "%s: %s\n", std::string(shape.file).c_str(), solid.error().text().c_str());
      return 1;
    }
    std::vector<kolvo::formats::Solid> solids;
    solids.push_back(std::move(solid).value());
    auto model = kolvo::formats::StepModel::create(std::string(shape.file), std::move(solids));
    if (!model) {
      std::fprintf(stderr, "%s: %s\n", std::string(shape.file).c_str(), model.error().text().c_str());
      return 1;
    }
    auto text = model->to_step();
    if (!text) {
      std::fprintf(stderr, "%s: %s\n", std::string(shape.file).c_str(), text.error().text().c_str());
      return 1;
    }
    if (text->find(")step\"") != std::string::npos) return 1;
    out += "  if (file == \"" + std::string(shape.file) + "\") {\n    static constexpr std::string_view text = R\"step(" +
           *text + ")step\";\n    return text;\n  }\n";
  }
  out += "  return std::nullopt;\n}\n\n}  // namespace kolvo::product\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  return file ? 0 : 1;
}
