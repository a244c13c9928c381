// A product for tests that reports a given id, shelf and stock roles and
// builds nothing; tests of higher layers derive from it to answer more. A
// plain product answers the rest of a build round the pieces a test gives it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "product/product.h"

namespace kolvo::product::test {

// Gives a Product that needs no more than an id, a shelf entry and role names. Answers that return
// a Result or Status fail through none(), while those with no way to report failure give an empty
// or neutral value. A derived test class overrides the calls its test reaches, and a Result call
// left out shows up as an error instead of passing for empty data. PlainProduct builds on this by
// turning the settings check, schemas, warnings and readouts into successes and routing the plain
// cut to the cut with tab marks.
class StubProduct : public product::Product {
 public:
  StubProduct(std::string id, product::CatalogEntry shelf, std::vector<std::string> roles = {})
      : id_(std::move(id)), shelf_(std::move(shelf)), roles_(std::move(roles)) {}
  // The view points into id_, so it must not outlive the product.
  std::string_view id() const override { return id_; }
  std::string title() const override { return id_; }
  std::string description() const override { return {}; }
  product::CatalogEntry catalog_entry() const override { return shelf_; }
  bool publishable() const override { return false; }
  std::optional<part::Vec3> front() const override { return std::nullopt; }
  bool pictured_from_below() const override { return false; }
  std::vector<std::string> related() const override { return {}; }
  std::vector<product::StockRole> stock_roles() const override {
    std::vector<product::StockRole> roles;
    // Each name fills the first two fields of its StockRole and the third stays empty; order and
    // duplicates are kept as given, so {"a", "a"} yields two roles.
    for (const std::string& role : roles_) roles.push_back({role, role, {}});
    return roles;
  }
  bool fills_offcuts() const override { return false; }
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings&) const override { return none(); }
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    return none();
  }
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override { return none(); }
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override { return none(); }
  // Even the check fails here, so code that checks settings before building stops at this point
  // unless a derived class overrides it.
  Status check(const product::Settings&) const override { return none(); }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override { return none(); }
  Result<std::vector<product::ReadoutRow>> readouts(const product::Settings&) const override { return none(); }
  Result<std::optional<product::InsideSize>> inside_size(const product::Settings&) const override { return none(); }
  std::vector<product::PresetRecord> presets() const override { return {}; }
  Result<std::optional<product::PresetRecord>> preset(std::string_view, const product::Settings&) const override {
    return none();
  }
  std::optional<std::string> presets_param() const override { return std::nullopt; }
  std::vector<std::pair<std::string, std::string>> renamed_params() const override { return {}; }
  std::vector<product::RetiredRecord> retired_params() const override { return {}; }
  Result<std::vector<part::TabSlotMate>> tab_slot_mates(const product::Settings&) const override { return none(); }
  bool is_built_upside_down(const product::Settings&) const override { return false; }
  std::map<std::string, std::int32_t> assembly_numbers(const product::Settings&) const override { return {}; }
  Result<std::vector<std::shared_ptr<const product::PrintedModel>>> printed_models(
      const product::Settings&) const override {
    return none();
  }
  Result<product::FittingList> fitting(const product::Settings&) const override { return none(); }
  // Stays true although fitting() itself fails, so a caller that asks this first can tell there is
  // no fitting work to do.
  bool fitting_is_trivial() const override { return true; }
  Result<std::optional<part::FoldFrame>> fold_frame(const product::Settings&) const override { return none(); }
  Result<product::Subassemblies> subassembly_plan(const product::Settings&) const override { return none(); }
  Result<std::optional<product::PlacedParts>> linked_assembly(const product::Settings&) const override {
    return none();
  }
  Result<std::optional<product::PlacedParts>> assembly(const product::Settings&) const override { return none(); }
  Result<std::optional<product::PlacedParts>> assembly_with_decals(
      const product::Settings&, const std::vector<std::shared_ptr<const product::Decal>>&) const override {
    return none();
  }
  Result<std::optional<part::Frame3>> stacking_frame(const product::Settings&) const override { return none(); }

 private:
  // Returning the bare Unexpected lets one helper serve each result type above, since it converts
  // to a failed Result or Status. Tests can recognise the stub by the code "not_built".
  static Unexpected<Error> none() { return fail("a stub builds nothing", "not_built"); }
  std::string id_;
  product::CatalogEntry shelf_;
  std::vector<std::string> roles_;
};

// A product on the "misc" shelf whose plain cut is its cut with tab marks
// (what the test's own product gives), with no warnings, no readouts, empty
// forms and any settings accepted.
class PlainProduct : public StubProduct {
 public:
  explicit PlainProduct(std::string id) : StubProduct(std::move(id), {"misc", "Misc", std::nullopt, false}) {}
  // The call is virtual, so a derived class that overrides cut_pieces_with_tab_marks alone serves
  // both cuts; without that override both fail with "not_built". An override that called
  // cut_pieces in turn would recurse without end.
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override {
    // An empty list in a successful Result means there is nothing to warn about, unlike the base's
    // error, which would stop a caller.
    return std::vector<std::string>{};
  }
  Result<std::vector<product::ReadoutRow>> readouts(const product::Settings&) const override {
    return std::vector<product::ReadoutRow>{};
  }
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override {
    // The pointer is never null: each call makes a new schema with no fields, owned by whoever
    // holds the result.
    return std::make_shared<const product::SettingsSchema>();
  }
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override {
    return std::make_shared<const product::SettingsSchema>();
  }
  Status check(const product::Settings&) const override { return ok(); }
};

}  // namespace kolvo::product::test
