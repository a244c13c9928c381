// kolvo-example-design RECIPE.json OUT.kolvo: builds the example design from
// its recipe through a server hosted in this process and saves it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/embed/embedded_server.h"
#include "client/client.h"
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
  kolvo::app::install_program_services();
  kolvo::Status built = kolvo::example_design::build_example_file(*recipe, argv[2]);
  if (!built) {
    std::fprintf(stderr, "%s\n", built.error().message.c_str());
    return 1;
  }
  std::printf("Built %zu item(s) into %s\n", recipe->items.size(), argv[2]);
  return 0;
}
