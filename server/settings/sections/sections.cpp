/*
 * Builds the records of the three settings sections and names the files their values are kept in;
 * nothing is read or written here. The store is made first, from the configuration path, and
 * handed to build_sections, which builds the three schemas and puts each in a section holding the
 * same store pointer. The code that reads a section finds its table through that store and the
 * section's name, so the names given here must match the table keys in the file.
 */
#include "server/settings/sections/sections.h"

#include <array>
#include <string_view>

#include "document/settings/machining_settings.h"
#include "document/settings/stock_settings.h"
#include "product/product_forms.h"
#include "service/files/paths.h"

namespace kolvo::server {

namespace {

// Only membership counts here: the schema keeps the order of the entries being filtered, not the
// order of this list.
constexpr std::array<std::string_view, 6> kMakerProfileKeys = {"MAKER_NAME", "MAKER_URL",  "MAKER_QR",
                                                                 "MAKER_QR_EC", "MAKER_LOGO", "MAKER_LETTERMARK"};

// The folder part of a path: empty for a bare name, "/" for a file at the root.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  // For "/kolvo.toml" the slash is at 0, and a plain substr would give an empty text, making a
  // file at the root look like a bare name.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  // A folder of "/" already ends in the separator: the result is "/maker.yaml", not
  // "//maker.yaml".
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

}  // namespace

SettingsSection SettingsSection::make(std::shared_ptr<SettingsStore> files, std::string name,
                                      document::SettingsSchema schema, std::string title) {
  // The values follow the order of the fields, with the title second, unlike the parameters. The
  // last one leaves check empty; a section that needs a check gets it afterwards.
  return SettingsSection{std::move(name), std::move(title), std::move(files),
                         std::make_shared<const document::SettingsSchema>(std::move(schema)), nullptr};
}

std::shared_ptr<SettingsStore> settings_store(const std::string& config_path) {
  auto store = std::make_shared<SettingsStore>();
  store->config = config_path;
  const std::string folder = folder_of(config_path);
  // The machine settings get no file of their own, so their values come from the configuration
  // file or its legacy counterpart.
  store->section_files = {{"maker", joined(folder, "maker.yaml")}, {"setup", joined(folder, "setup.yaml")}};
  const std::string legacy = service::with_extension(config_path, "yaml");
  // "/etc/k/kolvo.yaml" gives the same path again, and a configuration file must not count as its
  // own legacy file.
  if (legacy != config_path) store->legacy_config = legacy;
  return store;
}

Result<document::SettingsSchema> maker_profile_schema() {
  KOLVO_TRY(std::vector<document::SettingEntry> entries, product::maker_mark_entries());
  document::SettingsSchema schema;
  for (document::SettingEntry& entry : entries) {
    for (std::string_view key : kMakerProfileKeys) {
      if (entry.key() == key) {
        // The shop's art (a file picker's text, kSettingArtChars) is kept in
        // the settings file, which holds 1 MiB.
        schema.entries.push_back(std::move(entry));
        // The entry has been moved from, so its key must not be compared again.
        break;
      }
    }
  }
  return schema;
}

Result<document::SettingsSchema> machine_schema() {
  document::SettingsSchema schema;
  KOLVO_TRY(document::SettingEntry align,
            document::choice_setting_def(
                document::setting_def("PIN_ALIGN", "Alignment pins", "Two-sided boards",
                                    "how a board worked on both faces is lined up after it is turned over: by its "
                                    "datum corner, or on dowels through the spoilboard's pin row, drilled once"),
                {"no", "yes"}, {"Datum corner", "Alignment pins"}, "no"));
  schema.entries.push_back(std::move(align));
  KOLVO_TRY(document::SettingsSchema pins, document::PinRow::schema());
  for (document::SettingEntry& entry : pins.entries) schema.entries.push_back(std::move(entry));
  struct Bed {
    std::string_view key, label, help;
  };
  const Bed beds[] = {
      {"BED_X", "Bed X (mm)", "how far the bed reaches along the pin row (0 = not set, no bed check)"},
      {"BED_Y", "Bed Y (mm)", "how far the bed reaches across the pin row (0 = not set, no bed check)"},
  };
  for (const Bed& bed : beds) {
    // 0 has to stay within the range, as it is the default and stands for a size that is not set.
    KOLVO_TRY(document::SettingEntry entry,
              document::number_setting(document::setting_def(bed.key, "Bed", bed.label, bed.help), 0, 0, 10000));
    schema.entries.push_back(std::move(entry));
  }
  return schema;
}

Result<SettingsSections> build_sections(const std::shared_ptr<SettingsStore>& files) {
  KOLVO_TRY(document::SettingsSchema maker, maker_profile_schema());
  KOLVO_TRY(document::SettingsSchema setup, document::settings_schema());
  KOLVO_TRY(document::SettingsSchema machine, machine_schema());
  SettingsSection machine_section = SettingsSection::make(files, "machine", std::move(machine), "the machine settings");
  // Whether the holes fit depends on pin and bed values together, which the limits of single
  // entries cannot express.
  machine_section.check = document::check_pin_row_on_bed;
  return SettingsSections{
      SettingsSection::make(files, "maker", std::move(maker), "the maker profile"),
      SettingsSection::make(files, "setup", std::move(setup), "the setup"),
      std::move(machine_section),
  };
}

}  // namespace kolvo::server
