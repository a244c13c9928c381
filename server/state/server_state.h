// What `kolvo --server` holds before it serves: the settings sections, the
// catalog over the packs carried in the program, the design registry and the
// event hub wired to each other, and the CAM gateway, built once per start.
//
// References: the registry owns the hub (its event sink); the hub reaches the
// registry, and the registry's followers hook the hub, only through weak
// references, so dropping the parts and every route state frees them all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "design/catalog.h"
#include "server/cam/quorvane/gateway.h"
#include "server/catalog/packs/packs.h"
#include "server/events/event_hub.h"
#include "server/settings/sections/sections.h"
#include "server/state/design_registry.h"

namespace kolvo::server {

// The request-body ceiling of every route: 32 MiB.
inline constexpr std::uint64_t kBodyLimit = 33554432;

inline constexpr std::string_view kFilesLogTarget = "kolvo_server::files";

struct CatalogState {
  PackChoice pack_choice;
  std::shared_ptr<const design::Catalog> catalog;  // immutable after start-up
};

// The state of every design route; copied per request (two paths, four references).
struct AppState {
  std::string library;
  CatalogState catalog;
  std::shared_ptr<DesignRegistry> registry;
  std::shared_ptr<QuorvaneGateway> cam;
  std::shared_ptr<SettingsStore> settings;  // the settings file; none: not told of
};

struct ServerParts {
  SettingsSection maker;
  SettingsSection setup;
  SettingsSection machine;
  std::string library;
  CatalogState catalog;
  std::shared_ptr<DesignRegistry> registry;
  std::shared_ptr<EventHub> events;
  std::shared_ptr<QuorvaneGateway> cam;
  std::uint64_t body_limit = kBodyLimit;

  AppState app_state() const { return AppState{library, catalog, registry, cam, maker.files}; }
};

// Whether the program runs as a development build: its own path's file stem
// (the name before its last dot) is exactly "kolvo-dev". None: a release build.
bool is_development_build(const std::optional<std::string>& program_path);

// Takes in a component library left under the YAML name: when `library` does
// not exist and the same path with the extension "yaml" is a file holding
// TOML text, that text is written unchanged to `library` (whole, by temporary
// file and rename). Every failure is one warning; nothing fails.
void take_in_component_library(const std::string& library);

// Every step in order; the first failure ends it with that step's sentence.
Result<ServerParts> build_server_parts(const ConfigPaths& paths, PackChoice choice,
                                       const std::optional<std::string>& program_path);

// resolve_bootstrap, then build_server_parts.
Result<ServerParts> load_app_state(const std::optional<std::string>& program_path);

}  // namespace kolvo::server
