/*
 * Checks the setup wizard from schema text to the final summary, plus the tabs and routes of the
 * settings sections. Three schemas are turned into one run of pages, and each page records the
 * section it came from as a source: 0 for setup, 1 for machine, 2 for the maker profile. Edits are
 * kept per source, not per page, and are laid over the loaded values for display. The step counts
 * through the pages, and the value just past the last page is the summary, which is where saving
 * is enabled.
 */
#include "ui/core/setup_wizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo::ui {
namespace setup_wizard_test {

using nlohmann::ordered_json;

// A schema text with one property per (key, group, x-order) in that order.
std::string schema_of(const std::vector<std::pair<std::string, std::string>>& fields) {
  ordered_json properties = ordered_json::object();
  int order = 0;
  for (const auto& [key, group] : fields) {
    ordered_json property{{"type", "number"}, {"x-label", key + " label"}, {"x-order", order++}};
    // An empty group leaves "x-group" out altogether, so the property falls to the form's default
    // group instead of to a group with a blank name.
    if (!group.empty()) property["x-group"] = group;
    properties[key] = property;
  }
  return ordered_json{{"type", "object"}, {"properties", properties}}.dump();
}

std::vector<std::string> titles(const std::vector<client::FormGroup>& pages) {
  std::vector<std::string> out;
  // The source is part of the text because group titles alone would not show which section a page
  // belongs to.
  for (const client::FormGroup& page : pages) out.push_back(page.title + "/" + std::to_string(page.source));
  return out;
}

std::vector<std::string> keys(const client::FormGroup& page) {
  std::vector<std::string> out;
  for (const client::FormFieldSpec& field : page.fields) out.push_back(field.key);
  return out;
}

TEST(SetupWizardPages, GroupsBecomePagesAndTheMakerProfileIsOnePage) {
  SetupSections sections;
  // Board is named twice with Nesting between: T must join SHEET_W on the first page rather than
  // open a second Board page.
  sections.setup_schema = schema_of({{"SHEET_W", "Board"}, {"GAP", "Nesting"}, {"T", "Board"}});
  sections.machine_schema = schema_of({{"BED_X", "Bed"}, {"PIN_D", "Pins"}});
  // Two groups here, yet one page is expected: the maker profile's groups are merged and its
  // fields keep their order.
  sections.maker_schema = schema_of({{"MAKER_NAME", "Name"}, {"MAKER_QR", "Marks"}});
  Result<std::vector<client::FormGroup>> pages = setup_wizard_pages(sections);
  ASSERT_TRUE(pages) << pages.error().message;
  EXPECT_EQ(titles(*pages), (std::vector<std::string>{"Board/0", "Nesting/0", "Bed/1", "Pins/1", "Maker profile/2"}));
  EXPECT_EQ(keys((*pages)[0]), (std::vector<std::string>{"SHEET_W", "T"}));
  EXPECT_EQ(keys((*pages)[4]), (std::vector<std::string>{"MAKER_NAME", "MAKER_QR"}));

  // No groups: the form's default group names the one page.
  sections.setup_schema = schema_of({{"SHEET_W", ""}, {"T", ""}});
  pages = setup_wizard_pages(sections);
  ASSERT_TRUE(pages);
  EXPECT_EQ(titles(*pages).front(), "Parameters/0");

  // A schema that does not read names no page at all.
  sections.machine_schema = "{\"properties\": ";
  pages = setup_wizard_pages(sections);
  ASSERT_FALSE(pages);
  EXPECT_TRUE(pages.error().message.starts_with("Error: ")) << pages.error().message;
  EXPECT_NE(pages.error().message.find("line 1"), std::string::npos) << pages.error().message;
}

TEST(SetupWizardPages, RowsShowTheLoadedValuesWithTheEditsOverThem) {
  SetupSections sections;
  sections.setup_schema = schema_of({{"SHEET_W", "Board"}, {"T", "Board"}});
  sections.machine_schema = schema_of({{"BED_X", "Bed"}});
  sections.maker_schema = schema_of({{"MAKER_NAME", "Name"}});
  // The loaded setup values sit one level down, in stock, while the machine's values are the
  // section object itself. The maker profile is left unloaded to show that its form then gets an
  // empty object.
  sections.setup.stock = ordered_json{{"SHEET_W", 1220}, {"T", 6}};
  sections.machine = ordered_json{{"BED_X", 600}};
  Result<std::vector<client::FormGroup>> pages = setup_wizard_pages(sections);
  ASSERT_TRUE(pages);
  SetupWizard wizard = new_setup_wizard(*pages, sections);
  EXPECT_EQ(wizard.step, 0u);
  std::vector<SetupPageForm> rows = setup_page_forms(wizard);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].values, sections.setup.stock);
  EXPECT_EQ(rows[1].values, sections.machine);
  EXPECT_EQ(rows[2].values, ordered_json::object());

  // A null edit means "clear": T disappears from the shown values instead of appearing as null,
  // while 2440.0 replaces the loaded 1220. Index 0 and 2 are sources, so the second edit lands on
  // the third page.
  wizard.edits[0] = ordered_json{{"T", nullptr}, {"SHEET_W", 2440.0}};
  wizard.edits[2] = ordered_json{{"MAKER_NAME", "Ada"}};
  rows = setup_page_forms(wizard);
  EXPECT_EQ(rows[0].values, (ordered_json{{"SHEET_W", 2440.0}}));
  EXPECT_EQ(rows[2].values, (ordered_json{{"MAKER_NAME", "Ada"}}));
}

client::FormFieldSpec field(std::string key, client::FieldKind kind = client::NumberKind{}) {
  client::FormFieldSpec made;
  // Copied, not moved, because the label on the next line is still built from key.
  made.key = key;
  made.label = key + " label";
  made.kind = std::move(kind);
  return made;
}

// Three setup pages, two machine pages, one maker-profile page.
SetupWizard six_pages() {
  SetupWizard wizard;
  client::ChoiceKind material;
  material.options = {{"birch", "Birch ply"}, {"mdf", "MDF"}};
  // The last member of each page is its source. The first three pages share 0, so one edits entry
  // serves Board, Nesting and Marking together.
  wizard.pages = {
      {"Board", {field("SHEET_W"), field("MATERIAL", material)}, 0},
      {"Nesting", {field("GAP")}, 0},
      {"Marking", {field("LABEL", client::TextKind{})}, 0},
      {"Bed", {field("BED_X")}, 1},
      {"Pins", {field("PIN_HOLES", client::IntListKind{})}, 1},
      {"Maker profile", {field("MAKER_NAME", client::TextKind{})}, 2},
  };
  return wizard;
}

TEST(SetupStepView, HeadingsButtonsAndMovesFromTheFirstPageToTheSummary) {
  SetupWizard wizard = six_pages();
  // Six pages make steps 0 to 5; step 6 is the summary, hence the inclusive bound.
  for (std::size_t step = 0; step <= 6; ++step) {
    wizard.step = step;
    const SetupStepView view = setup_step_view(wizard);
    SCOPED_TRACE(step);
    EXPECT_EQ(view.page, static_cast<std::int32_t>(step));
    EXPECT_EQ(view.back_enabled, step != 0);
    EXPECT_EQ(view.next_enabled, step != 6);
    EXPECT_EQ(view.save_enabled, step == 6);
    EXPECT_EQ(view.leave_text, "Skip");
    EXPECT_EQ(view.summary.empty(), step != 6);
  }
  wizard.step = 0;
  EXPECT_EQ(setup_step_view(wizard).title, "Board  (1 of 6)");
  // The second argument is true for forward and false for back. Moves stop at both ends: back from
  // 0 stays at 0, and forward from 6 stays at 6.
  EXPECT_EQ(setup_step_after(wizard, false), 0u);
  EXPECT_EQ(setup_step_after(wizard, true), 1u);
  wizard.step = 5;
  EXPECT_EQ(setup_step_view(wizard).title, "Maker profile  (6 of 6)");
  wizard.step = 6;
  EXPECT_EQ(setup_step_view(wizard).title, "Summary");
  EXPECT_EQ(setup_step_after(wizard, true), 6u);
  EXPECT_EQ(setup_step_after(wizard, false), 5u);
}

TEST(SetupStepView, TheSummaryListsEachStoredEditInPageAndFieldOrder) {
  SetupWizard wizard = six_pages();
  wizard.step = 6;
  // Without edits the summary still has two lines, so an empty summary marks a step that is not
  // the summary page.
  EXPECT_EQ(setup_step_view(wizard).summary,
            (std::vector<std::string>{std::string(kSetupNothingChanged), std::string(kSetupClosingLine)}));

  // The edits are stored in a different order from the fields, GAP first, so the expected lines
  // show that the order comes from walking the pages. "oak" is not among the choices and is shown
  // as it stands.
  wizard.edits[0] = ordered_json{{"GAP", 0.25}, {"MATERIAL", "oak"}, {"SHEET_W", 600.0}, {"LABEL", nullptr}};
  wizard.edits[1] = ordered_json{{"PIN_HOLES", ordered_json::array({12, 600})}, {"BED_X", 1220.0}};
  // MAKER_URL has no field on the pages, so it gets no line in the summary although it is stored.
  wizard.edits[2] = ordered_json{{"MAKER_URL", "https://example.org"}, {"MAKER_NAME", "Ada"}};
  EXPECT_EQ(setup_step_view(wizard).summary, (std::vector<std::string>{
                                                  "Save will set:",
                                                  "  SHEET_W label: 600",
                                                  "  MATERIAL label: oak",
                                                  "  GAP label: 0.25",
                                                  "  LABEL label: cleared",
                                                  "  BED_X label: 1220",
                                                  "  PIN_HOLES label: [12,600]",
                                                  "  MAKER_NAME label: Ada",
                                                  std::string(kSetupClosingLine),
                                              }));
}

TEST(SetupStepView, ValueTexts) {
  client::ChoiceKind material;
  // The same value is listed twice to fix which label wins: the first, "Birch ply".
  material.options = {{"birch", "Birch ply"}, {"birch", "Second birch"}};
  const client::FormFieldSpec choice = field("MATERIAL", material);
  const client::FormFieldSpec number = field("W");
  // Whole doubles lose their ".0" up to 9007199254740991, which is 2^53 - 1; from 2^53 on the JSON
  // number text is used. A stored integer is not sent through a double, as 9007199254740993 would
  // come back as ...992. Choice labels apply to choice fields, so "birch" on a number field stays
  // raw, without quotes.
  const struct {
    ordered_json value;
    const client::FormFieldSpec* on;
    std::string text;
  } cases[] = {
      {nullptr, &number, "cleared"},
      {600.0, &number, "600"},
      {-3.0, &number, "-3"},
      {0.2, &number, "0.2"},
      {0.25, &number, "0.25"},
      {9007199254740991.0, &number, "9007199254740991"},
      {9007199254740992.0, &number, "9.007199254740992e+15"},
      {ordered_json(std::int64_t{9007199254740993}), &number, "9007199254740993"},
      {12, &number, "12"},
      {"birch", &choice, "Birch ply"},
      {"oak", &choice, "oak"},
      {"birch", &number, "birch"},
      {true, &number, "true"},
      {ordered_json{{"a", 1}}, &number, "{\"a\":1}"},
  };
  // The value's dump identifies the failing case, since the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(setup_value_text(c.value, *c.on), c.text) << c.value.dump();
}

TEST(SettingsSections, TabsAndRoutes) {
  EXPECT_EQ(settings_section_of_tab(0), SettingsSection::Setup);
  EXPECT_EQ(settings_section_of_tab(1), SettingsSection::Machine);
  EXPECT_EQ(settings_section_of_tab(2), SettingsSection::MakerProfile);
  // An index past the three tabs does not fail but lands on the maker profile, the last section.
  EXPECT_EQ(settings_section_of_tab(7), SettingsSection::MakerProfile);
  EXPECT_EQ(settings_section_path(SettingsSection::Setup), "/setup");
  EXPECT_EQ(settings_section_path(SettingsSection::Machine), "/machine");
  EXPECT_EQ(settings_section_path(SettingsSection::MakerProfile), "/maker-profile");
}

}  // namespace setup_wizard_test
}  // namespace kolvo::ui
