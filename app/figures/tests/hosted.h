// A server hosted in the test's process as the figures mode hosts it: a
// fresh configuration in a scratch folder, every pack enabled, loopback port
// chosen by the system, the engine's services installed as the program
// installs them. Stopped and joined when the holder goes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/embed/embedded_server.h"
#include "app/figures/tests/figure_checks.h"
#include "assembly/assembled_view.h"
#include "design/yaml/yaml_design.h"
#include "job/item_parts_probe.h"
#include "product/product_services.h"
#include "server/state/server_state.h"

namespace kolvo::app::figure_checks {

class HostedServer {
 public:
  HostedServer() {
    // The services the program installs before it serves.
    product::install_product_services();
    assembly::install_assembly_services();
    design::yaml::install_yaml_design_reader();
    job::install_item_parts_probe();
    const std::string config = folder_.file("config");
    server::ConfigPaths paths{config + "/library.toml", config + "/kolvo.toml"};
    server::PackChoice choice{std::string(), std::make_shared<server::DisabledPacks>()};
    Result<server::ServerParts> state = server::build_server_parts(paths, std::move(choice), std::nullopt);
    if (!state) {
      failure_ = state.error().message;
      return;
    }
    client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*state, std::nullopt);
    if (!started) {
      failure_ = started.error().message;
      return;
    }
    server_ = std::make_unique<EmbeddedServer>(std::move(*started));
  }
  bool running() const { return server_ != nullptr; }
  const std::string& failure() const { return failure_; }
  const client::Client& client() const { return server_->client(); }

 private:
  TempFolder folder_;
  std::string failure_;
  std::unique_ptr<EmbeddedServer> server_;
};

}  // namespace kolvo::app::figure_checks
