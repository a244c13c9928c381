// The derived values whose layouts live above the expression layer (the
// builder kinds' layouts, the captured-bottom tab and rib planners). The
// product layer installs them once at start-up; until it does, or for a kind
// it does not install, the names fail with "{what} values are not available"
// rather than with a made-up number.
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

// The tab layout of a slotted captured bottom: the tab width and, per wall
// side in side order, the tab positions along that side (mm).
struct BottomTabs {
  double tab_width = 0.0;
  std::vector<std::vector<double>> sides;
};

// The keystone-jack row of a rack panel: its unit count, board thickness,
// keystone height and web (mm), its port count (0: as many as fit) and its
// group size (0: one group of all ports).
struct KeystoneRow {
  std::uint32_t units = 0;
  double t = 0.0;
  double keystone_height = 0.0;
  double web = 0.0;
  std::uint32_t ports = 0;
  std::uint32_t group = 0;
};

struct DerivedServices {
  // Answers `rest` of {part}.{rest} for a part whose first handled section is
  // of this kind. A cancelled layout fails with the cancelled text.
  using KindHandler =
      std::function<Result<ExprValue>(EvalScope& scope, std::string_view part, std::string_view rest)>;

  // By kind name: the builder kinds whose values are KindValues::Layout
  // (builder_kinds.h).
  std::map<std::string, KindHandler, std::less<>> kinds;

  // The rack panel layout that keystone rows (rack_keystones) are measured
  // from; the names themselves are worked out here. rack_keystone_row fails
  // with "{} has no keystone row"; keystone_openings gives how many keystone
  // openings fit the work field of the part's rack panel, clear of its
  // maker's-mark strip (0 when not one does), and fails with the field
  // rectangle's minX / minY message.
  std::function<Result<KeystoneRow>(EvalScope& scope, std::string_view part)> rack_keystone_row;
  std::function<Result<std::uint32_t>(EvalScope& scope, std::string_view part)> keystone_openings;
  std::function<Result<BottomTabs>(EvalScope& scope, const SpecTable& joint)> captured_bottom_tabs;
  std::function<Result<std::vector<double>>(EvalScope& scope, const SpecTable& joint)> rib_positions;
};

// Replaces the installed services. Call at start-up, before scopes exist on
// other threads; scopes already resolving keep the set they started with.
void install_derived_services(DerivedServices services);

// Installs a set for as long as the guard lives and puts back the set that was
// installed before when it ends, however its scope is left (a failed test
// assertion included), so a set never outlives the state its handlers capture.
class DerivedServicesGuard {
 public:
  explicit DerivedServicesGuard(DerivedServices services);
  ~DerivedServicesGuard();
  DerivedServicesGuard(const DerivedServicesGuard&) = delete;
  DerivedServicesGuard& operator=(const DerivedServicesGuard&) = delete;

 private:
  std::shared_ptr<const DerivedServices> previous_;
};

// The installed services (an empty set until something is installed).
std::shared_ptr<const DerivedServices> derived_services();

// "{what} values are not available", code "not_built": the layout that gives
// them is not in the program (or not installed) yet.
Error not_available(std::string_view what);

}  // namespace kolvo::definition
