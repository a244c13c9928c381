// The program entry. For now it answers the informational options and the
// local server mode; the other modes (GUI, --export, --figures) join as they
// are built.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/version.h"
#include "design/yaml/yaml_design.h"
#include "job/item_parts_probe.h"
#include "product/product_services.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/serve/serve.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: kolvo [OPTIONS]\n"
    "\n"
    "Design flat-pack goods cut from sheet stock.\n"
    "\n"
    "Options:\n"
    "  --server       Run the local design server until Ctrl+C\n"
    "  --port <PORT>  The server's port (default 8788; 0 lets the system choose)\n"
    "  -h, --help     Print help\n"
    "  -V, --version  Print version\n"
    "\n"
    "The design window and the export modes are not built yet.\n";

std::optional<std::uint16_t> parse_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  kolvo::product::install_product_services();
  kolvo::design::yaml::install_yaml_design_reader();
  kolvo::job::install_item_parts_probe();
  bool server = false;
  std::uint16_t port = kolvo::server::kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--server") {
      server = true;
      continue;
    }
    if (arg == "--port") {
      const std::optional<std::uint16_t> parsed = i + 1 < argc ? parse_port(argv[i + 1]) : std::nullopt;
      if (!parsed) {
        std::fprintf(stderr, "error: '--port' needs a port number from 0 to 65535\n\n%s", kUsage.data());
        return 2;
      }
      port = *parsed;
      ++i;
      continue;
    }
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
  if (server) {
    const kolvo::Status served = kolvo::server::run_server(
        port, std::string(argv[0]), [](const kolvo::server::ServerParts& parts) {
          kolvo::server::RouteTable table = kolvo::server::build_router(parts);
          kolvo::service::Layer safety = kolvo::server::safety_check(table.index());
          return kolvo::server::ServedRoutes{std::move(table).into_router(), std::move(safety)};
        });
    if (!served) {
      std::fprintf(stderr, "%s\n", served.error().message.c_str());
      return 1;
    }
    return 0;
  }
  std::fputs(kUsage.data(), stdout);
  return 0;
}
