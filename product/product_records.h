// The result records of the Product interface that are plain facts of a
// product: stock roles, readout rows, inside sizes, presets, retired values,
// fitting texts; the 3-D frames come from part/frames.h. Values owned by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mark_base/settings.h"
#include "product/builders/checks/readout_values.h"
#include "part/frames.h"

namespace kolvo::product {

// A board role of a product: which parts may be cut from their own stock.
struct StockRole {
  std::string id;
  std::string label;
  std::vector<std::string> parts;
  friend bool operator==(const StockRole&, const StockRole&) = default;
};

// A (label, text) row of a readout, check or list, holding copies of both.
inline ReadoutRow text_pair_from_strs(std::string_view label, std::string_view text) {
  return ReadoutRow{std::string(label), std::string(text)};
}

// The inside of a box, mm.
struct InsideSize {
  double length = 0.0;
  double width = 0.0;
  double depth = 0.0;
  std::optional<double> under_lid;  // depth less the stock thickness under an edge-notched lid
  friend bool operator==(const InsideSize&, const InsideSize&) = default;
};

struct PresetRecord {
  std::string id;
  std::string label;
  std::optional<std::string> when;  // a condition over settings
  mark_base::Settings values;            // booleans as "true"/"false" texts, ordered by key
};

struct RetiredRecord {
  std::string param;
  std::string value;
  std::string becomes;
  std::string note;
  std::vector<std::string> params;
  mark_base::Settings values;  // the entry's `set`, converted as for presets
};

struct HardwareItem {
  std::string name;
  std::int32_t count = 0;  // at least 1
  friend bool operator==(const HardwareItem&, const HardwareItem&) = default;
};

struct FittingList {
  std::vector<HardwareItem> hardware;
  std::vector<std::string> steps;
  friend bool operator==(const FittingList&, const FittingList&) = default;
};

}  // namespace kolvo::product
