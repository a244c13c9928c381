/*
 * Prepares what the setup wizard shows, working on a plain wizard value without drawing or saving.
 * Three schemas become an ordered list of pages, each tagged with the section it came from, and
 * that tag later selects the section's stored values and pending edits. Edits stay apart from the
 * values: page forms overlay them on a copy, and the summary lists them as text. The step runs
 * from 0 to the page count, where the count itself stands for the summary.
 */
#include "ui/core/setup_wizard.h"

#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace kolvo::ui {

using nlohmann::ordered_json;

std::string_view settings_section_path(SettingsSection section) {
  switch (section) {
    case SettingsSection::Setup:
      return "/setup";
    case SettingsSection::Machine:
      return "/machine";
    case SettingsSection::MakerProfile:
      break;
  }
  // The maker profile is also the fallback, so a value outside the enum still yields a path.
  return "/maker-profile";
}

SettingsSection settings_section_of_tab(std::uint8_t tab) {
  if (tab == 0) return SettingsSection::Setup;
  if (tab == 1) return SettingsSection::Machine;
  return SettingsSection::MakerProfile;
}

namespace {

constexpr std::string_view kMakerPageTitle = "Maker profile";

Result<std::vector<client::FormFieldSpec>> section_form(std::string_view schema) {
  Result<std::vector<client::FormFieldSpec>> form = client::form_from_schema(schema);
  // The prefix is added here once; setup_wizard_pages passes the finished message on unchanged.
  if (!form) return fail("Error: " + form.error().message);
  return form;
}

void append(std::vector<client::FormGroup>& pages, std::vector<client::FormGroup> more) {
  for (client::FormGroup& page : more) pages.push_back(std::move(page));
}

const ordered_json& edits_of(const SetupWizard& wizard, std::uint8_t section) {
  // An out-of-range section uses the last one, the same clamp that setup_page_forms applies to the
  // values.
  return wizard.edits.at(section < wizard.edits.size() ? section : wizard.edits.size() - 1);
}

}  // namespace

// Pages come in the order setup, machine, maker, and the first schema that fails ends the build
// with its error, so no partial list is returned.
Result<std::vector<client::FormGroup>> setup_wizard_pages(const SetupSections& sections) {
  Result<std::vector<client::FormFieldSpec>> setup = section_form(sections.setup_schema);
  if (!setup) return fail(setup.error().message);
  std::vector<client::FormGroup> pages =
      client::group_form_fields(*setup, static_cast<std::uint8_t>(SettingsSection::Setup));

  Result<std::vector<client::FormFieldSpec>> machine = section_form(sections.machine_schema);
  if (!machine) return fail(machine.error().message);
  append(pages, client::group_form_fields(*machine, static_cast<std::uint8_t>(SettingsSection::Machine)));

  Result<std::vector<client::FormFieldSpec>> maker = section_form(sections.maker_schema);
  if (!maker) return fail(maker.error().message);
  // Unlike the other two sections, this form is not split into groups: all its fields share one
  // page.
  pages.push_back(client::FormGroup{std::string(kMakerPageTitle), std::move(*maker),
                                    static_cast<std::uint8_t>(SettingsSection::MakerProfile)});
  return pages;
}

SetupWizard new_setup_wizard(std::vector<client::FormGroup> pages, const SetupSections& sections) {
  SetupWizard wizard;
  wizard.pages = std::move(pages);
  // Anything but an object becomes an empty one, because setup_page_forms later erases and sets
  // members by key.
  const auto object_or_empty = [](const ordered_json& value) {
    return value.is_object() ? value : ordered_json::object();
  };
  // The order must agree with the numeric values of SettingsSection, as a page's source is used as
  // an index here.
  wizard.values = {object_or_empty(sections.setup.stock), object_or_empty(sections.machine),
                   object_or_empty(sections.maker)};
  return wizard;
}

std::vector<SetupPageForm> setup_page_forms(const SetupWizard& wizard) {
  std::vector<SetupPageForm> forms;
  forms.reserve(wizard.pages.size());
  for (const client::FormGroup& page : wizard.pages) {
    const std::size_t section = page.source < wizard.values.size() ? page.source : wizard.values.size() - 1;
    ordered_json values = wizard.values[section];
    for (const auto& [key, value] : wizard.edits[section].items()) {
      // A null edit means the user cleared the field, so the key is removed instead of being shown
      // as null. Values a=1, b=2 with edits a=null, b=3 give a form holding only b=3.
      if (value.is_null()) {
        values.erase(key);
      } else {
        values[key] = value;
      }
    }
    forms.push_back(SetupPageForm{page.title, page.fields, std::move(values)});
  }
  return forms;
}

std::string setup_value_text(const ordered_json& value, const client::FormFieldSpec& field) {
  if (value.is_null()) return "cleared";
  if (value.is_number()) {
    const double number = value.get<double>();
    constexpr double kExactLimit = 9007199254740992.0;  // 2^53
    // Whole numbers are shown without a fraction, so 12.0 reads "12" while 0.5 keeps its JSON
    // form. From 2^53 on a double cannot hold every integer, so the original value is dumped
    // instead.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < kExactLimit) {
      return std::to_string(static_cast<std::int64_t>(number));
    }
    return value.dump();
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // Shows the label the user picked from; a value not among the options falls through to the raw
    // text, without the quotes a dump would add.
    if (const auto* choice = std::get_if<client::ChoiceKind>(&field.kind)) {
      for (const client::ChoiceOption& option : choice->options)
        if (option.value == text) return option.label;
    }
    return text;
  }
  return value.dump();
}

SetupStepView setup_step_view(const SetupWizard& wizard) {
  const std::size_t pages = wizard.pages.size();
  const std::size_t step = wizard.step;
  SetupStepView view;
  if (step < pages) {
    // Steps count from zero but the title counts from one: step 0 of 5 pages reads "(1 of 5)".
    view.title = wizard.pages[step].title + "  (" + std::to_string(step + 1) + " of " + std::to_string(pages) + ")";
  } else {
    view.title = "Summary";
  }
  if (step == pages) {
    std::vector<std::string> changes;
    // Follows page and field order, not the order of editing, and an edit whose key is on no page
    // of its section is not listed.
    for (const client::FormGroup& page : wizard.pages) {
      const ordered_json& edits = edits_of(wizard, page.source);
      for (const client::FormFieldSpec& field : page.fields) {
        const auto found = edits.find(field.key);
        if (found == edits.end()) continue;
        changes.push_back(field.label + ": " + setup_value_text(*found, field));
      }
    }
    if (changes.empty()) {
      view.summary.emplace_back(kSetupNothingChanged);
    } else {
      view.summary.emplace_back("Save will set:");
      for (const std::string& change : changes) view.summary.push_back("  " + change);
    }
    view.summary.emplace_back(kSetupClosingLine);
  }
  view.leave_text = "Skip";
  constexpr auto kLargestPage = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  // Clamped before the cast, since the view holds a narrower signed type than the step.
  view.page = static_cast<std::int32_t>(step < kLargestPage ? step : kLargestPage);
  view.back_enabled = step != 0;
  view.next_enabled = step != pages;
  view.save_enabled = step == pages;
  return view;
}

// Only computes the new step and leaves the wizard as it is. With 5 pages, forward goes from 4 to
// the summary at 5 and then stays; back stops at 0.
std::size_t setup_step_after(const SetupWizard& wizard, bool forward) {
  const std::size_t pages = wizard.pages.size();
  if (forward) return wizard.step < pages ? wizard.step + 1 : pages;
  return wizard.step > 0 ? wizard.step - 1 : 0;
}

}  // namespace kolvo::ui
