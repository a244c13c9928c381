// kolvo-example-design RECIPE.json OUT.kolvo: builds the example design from
// its recipe through a server hosted in this process and saves it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "client/client.h"
#include "assembly/assembled_view.h"
#include "design/yaml/yaml_design.h"
#include "job/item_parts_probe.h"
#include "product/product_services.h"
#include "tools/example_design/example_design.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: kolvo-example-design <recipe.json> <out.kolvo>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto recipe = kolvo::example_design::read_recipe(text.str());
  if (!recipe) {
    std::fprintf(stderr, "%s: %s\n", argv[1], recipe.error().message.c_str());
    return 1;
  }
  kolvo::client::init_http_client();
  kolvo::product::install_product_services();
  kolvo::assembly::install_assembly_services();
  kolvo::design::yaml::install_yaml_design_reader();
  kolvo::job::install_item_parts_probe();
  kolvo::Status built = kolvo::example_design::build_example_file(*recipe, argv[2]);
  if (!built) {
    std::fprintf(stderr, "%s\n", built.error().message.c_str());
    return 1;
  }
  std::printf("Built %zu item(s) into %s\n", recipe->items.size(), argv[2]);
  return 0;
}
