// The mount, design item and kept-aside records of a design answer (the decal
// record is the API's, filled here from the design's decal), each written in
// the JSON writer's two forms (into the answer's buffer, or as an ordered JSON
// value for the compact answer) with the same members, order and values,
// whatever the records hold, unchecked.
//
// Holds nlohmann::ordered_json by value (an item's parameters): include this
// header only where the design answer is built or written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/decal.h"
#include "api_model/decal_writer.h"
#include "api_model/json_text.h"
#include "base/result.h"
#include "document/decal.h"
#include "document/design_document.h"

namespace kolvo::server {

// Placement and anchor names as answers spell them: upper case, words joined
// by "_" ("CENTER", "CENTER_H", ..., "BOTTOM_RIGHT"); a blank placement is "".
std::string_view placement_answer_name(const std::optional<document::PlacementSpot>& spot);
std::string_view anchor_answer_name(document::Anchor anchor);

using DecalRecord = api_model::RawDecal;

// The record of one decal with its id: every optional text set but face and
// fill_finish, which follow the decal's face and finish.
DecalRecord decal_record(const document::Decal& decal, std::string_view id);
// The records of an item's decals paired with their ids in order; the extra
// entries of the longer list give no record.
std::vector<DecalRecord> decal_records(const std::vector<document::Decal>& decals, const std::vector<std::string>& ids);

struct MountRecord {
  std::string part;
  std::string placement;  // a placement name, "" for a blank placement
  std::string anchor;
  double x = 0.0;
  double y = 0.0;
  double diameter = 0.0;
  double length = 0.0;
  double angle = 0.0;
  double placement_margin = 0.0;
  double offset_x = 0.0;
  double offset_y = 0.0;
};

MountRecord mount_record(const document::Mount& mount);

struct Readout {
  std::string label;
  std::string value;
};

// One cut-list line as the design answer writes it.
struct DesignItem {
  std::string id;
  std::string product;
  std::int32_t quantity = 1;
  bool enabled = true;
  std::string order;             // trimmed; "" for none
  document::OrderPlacing placing;  // not written for auto
  nlohmann::ordered_json params = nlohmann::ordered_json::object();  // in the item's own order
  std::vector<Readout> readouts;
  std::vector<DecalRecord> decals;
  std::vector<MountRecord> mounts;  // not written when empty
  std::vector<std::string> warnings;
  std::string fits_in;                     // not written when empty
  std::optional<bool> full_height;         // not written when unset
  std::optional<std::string> fill_finish;  // not written when unset
  bool room = false;                       // written only when true
  bool insert = false;                     // written only when true
  std::string stock;                       // not written when empty
  std::map<std::string, std::string> stock_roles;  // by role name, byte order; not written when empty
};

struct KeptAsideEntry {
  std::int32_t index = 0;  // position in the list; beyond the 32-bit range held as 2147483647
  std::string product;
  std::int32_t quantity = 0;
  std::string reason;
};

// The direct form: each writes one member of the enclosing object (the
// design's "items" and "kept_aside") and stops at the first failure of the
// writer, handing it back.
Status write_design_items(api_model::ObjectWriter& design, const std::vector<DesignItem>& items);
Status write_kept_aside(api_model::ObjectWriter& design, const std::vector<KeptAsideEntry>& entries);

// The value form: the same objects as ordered JSON values, each object sized
// for exactly its members, set as the member on `design`.
void design_items_to_value(nlohmann::ordered_json& design, const std::vector<DesignItem>& items);
void kept_aside_to_value(nlohmann::ordered_json& design, const std::vector<KeptAsideEntry>& entries);

}  // namespace kolvo::server
