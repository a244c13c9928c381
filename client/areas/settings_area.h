// The shop-wide settings outside every design: "/machine" and
// "/maker-profile" (opaque JSON objects here) and "/setup" with its record.
// Each is read, merge-patched as {"patch":{…}}, and described by its JSON
// Schema. The client checks no key; the server merges, checks and saves.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "client/client.h"

namespace kolvo::client {

// Borrows the client (which must outlive it), keeps no state; one per use.
// `path` is used as it is.
struct SettingsArea {
  const Client& client;
  std::string path;

  static SettingsArea machine(const Client& client) { return SettingsArea{client, "/machine"}; }
  static SettingsArea maker_profile(const Client& client) { return SettingsArea{client, "/maker-profile"}; }

  // Members in order received; a repeat keeps its first place, the later value.
  ClientResult<nlohmann::ordered_json> get() const;
  // A null member clears it; answers the section as saved.
  ClientResult<nlohmann::ordered_json> patch(const nlohmann::ordered_json& changes) const;
  // Not parsed.
  ClientResult<std::string> schema() const;
};

// `saved`: whether one was ever saved; `stock` by stock settings key (null
// reads as false and as the empty object).
struct SetupView {
  bool saved = false;
  nlohmann::ordered_json stock = nlohmann::ordered_json::object();
  friend bool operator==(const SetupView&, const SetupView&) = default;
};

ClientResult<SetupView> setup(const Client& client);
ClientResult<SetupView> patch_setup(const Client& client, const nlohmann::ordered_json& patch);
ClientResult<std::string> setup_schema(const Client& client);

}  // namespace kolvo::client
