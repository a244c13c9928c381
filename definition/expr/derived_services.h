// Derived values whose layouts live above the expression layer, installed by
// the product layer at start-up; until then, or for a kind not installed, the
// names fail with "{what} values are not available" rather than a made-up
// number.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/expr_value.h"

namespace kolvo::definition {

class EvalScope;

// A slotted captured bottom's tabs, mm.
struct BottomTabs {
  double tab_width = 0.0;
  std::vector<std::vector<double>> sides;  // per wall side, positions along it
};

// A rack panel's keystone-jack row; lengths in mm.
struct KeystoneRow {
  std::uint32_t units = 0;
  double t = 0.0;
  double keystone_height = 0.0;
  double web = 0.0;
  std::uint32_t ports = 0;  // 0: as many as fit
  std::uint32_t group = 0;  // 0: one group of all ports
};

struct DerivedServices {
  // Answers `rest` of {part}.{rest} for a part whose first handled section is
  // of this kind. A cancelled layout fails with the cancelled text.
  using KindHandler =
      std::function<Result<ExprValue>(EvalScope& scope, std::string_view part, std::string_view rest)>;

  // The builder kinds whose values are KindValues::Layout (builder_kinds.h).
  std::map<std::string, KindHandler, std::less<>> kinds;

  // The rack panel layout keystone rows (rack_keystones) are measured from.
  // rack_keystone_row fails with "{} has no keystone row"; keystone_openings
  // counts the openings that fit the panel's work field clear of its
  // maker's-mark strip, failing with the field rectangle's minX / minY message.
  std::function<Result<KeystoneRow>(EvalScope& scope, std::string_view part)> rack_keystone_row;
  std::function<Result<std::uint32_t>(EvalScope& scope, std::string_view part)> keystone_openings;
  std::function<Result<BottomTabs>(EvalScope& scope, const SpecTable& joint)> captured_bottom_tabs;
  std::function<Result<std::vector<double>>(EvalScope& scope, const SpecTable& joint)> rib_positions;
};

// Replaces the installed services. Call at start-up, before scopes exist on
// other threads; scopes already resolving keep the set they started with.
void install_derived_services(DerivedServices services);

// Installs the set while it lives, then puts back the previous one however its
// scope is left (a failed test assertion included), so a set never outlives
// the state its handlers capture.
class DerivedServicesGuard {
 public:
  explicit DerivedServicesGuard(DerivedServices services);
  ~DerivedServicesGuard();
  DerivedServicesGuard(const DerivedServicesGuard&) = delete;
  DerivedServicesGuard& operator=(const DerivedServicesGuard&) = delete;

 private:
  std::shared_ptr<const DerivedServices> previous_;
};

// An empty set until something is installed.
std::shared_ptr<const DerivedServices> derived_services();

// "{what} values are not available", code "not_built": the layout is not in
// the program or not installed.
Error not_available(std::string_view what);

}  // namespace kolvo::definition
