// The shop-wide settings sections the server keeps outside every design: the
// machine settings ("/machine") and the maker profile ("/maker-profile"),
// both opaque JSON objects here, and the setup ("/setup") with its own record.
// Each section is read, changed by a merge patch sent as {"patch":{…}}, and
// described by its JSON Schema. The client reads and checks no key of a
// section; the server merges, checks and saves.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "client/client.h"

namespace kolvo::client {

// The handle of one section: it borrows the client (which must outlive it)
// and keeps no state; build one per use. `path` is used as it is.
struct SettingsArea {
  const Client& client;
  std::string path;

  static SettingsArea machine(const Client& client) { return SettingsArea{client, "/machine"}; }
  static SettingsArea maker_profile(const Client& client) { return SettingsArea{client, "/maker-profile"}; }

  // The section as one JSON object, members in the order received; a member
  // named twice keeps its first place with the later value.
  ClientResult<nlohmann::ordered_json> get() const;
  // Sends `changes` (a null member clears it) and answers the section as saved.
  ClientResult<nlohmann::ordered_json> patch(const nlohmann::ordered_json& changes) const;
  // The section's JSON Schema as text, not parsed.
  ClientResult<std::string> schema() const;
};

// The setup: whether one was ever saved, and the stock settings values it
// sets by stock settings key (null reads as false and as the empty object).
struct SetupView {
  bool saved = false;
  nlohmann::ordered_json stock = nlohmann::ordered_json::object();
  friend bool operator==(const SetupView&, const SetupView&) = default;
};

ClientResult<SetupView> setup(const Client& client);
ClientResult<SetupView> patch_setup(const Client& client, const nlohmann::ordered_json& patch);
ClientResult<std::string> setup_schema(const Client& client);

}  // namespace kolvo::client
