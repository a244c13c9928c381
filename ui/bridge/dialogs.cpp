/*
 * Converts between the client's form schema and the records the form widgets use, and wraps the
 * modal dialogs for the UI's logic. On the way in, `build_form_fields` joins each field's
 * specification with its stored value; on the way back, `form_edit_value` finds the field by key
 * and turns the typed edit into JSON of the field's kind. `edit_form` runs both around one dialog.
 * The other dialog methods mostly translate the widgets' plain answers, such as an empty text, a
 * number or an accepted flag, into optionals and enums.
 */
#include "ui/bridge/dialogs.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/unicode.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/form_values.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/main_window.h"

namespace kolvo::ui::bridge {

namespace {

using Json = nlohmann::ordered_json;

// Takes the place of a missing bound, so a number field without limits runs from -1e9 to 1e9.
constexpr double kFormLimit = 1e9;

// Gives null for a missing key and for values that are not an object. The pointer leads into
// `values`, so it is good only while that object lives unchanged.
const Json* member(const Json& values, std::string_view key) {
  if (!values.is_object()) return nullptr;
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &*found;
}

// The zero text alone for a zero with one, else the shortest decimal text
// ("12", "12.5").
std::string number_text(const std::optional<std::string>& zero_text, double value) {
  // The tolerance is about 2.2e-16, so only zero and its closest neighbours get the text. With the
  // zero text "auto", 0 gives "auto" and 12.5 gives "12.5".
  if (zero_text && std::fabs(value) < std::numeric_limits<double>::epsilon()) return *zero_text;
  return format_number_text(std::nullopt, value);
}

// The description trimmed, its first character in upper case.
std::string description_text(std::string_view description) {
  const std::string_view trimmed = unicode::trim_white_space(description);
  if (trimmed.empty()) return {};
  const unsigned char lead = static_cast<unsigned char>(trimmed.front());
  // The lead byte of a UTF-8 character tells its length. For "é" it is 0xC3, so two bytes go to
  // the upper-casing together; taking one byte would split the character.
  std::size_t first = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A character cut off at the end would claim more bytes than there are, and the second `substr`
  // throws when it starts past the end.
  if (first > trimmed.size()) first = trimmed.size();
  return unicode::to_upper(trimmed.substr(0, first)) + std::string(trimmed.substr(first));
}

// Builds the sentence that tells a field's default, in a form that depends on its kind; an empty
// result means there is nothing to tell.
std::string default_sentence(const client::FieldKind& kind) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, client::NumberKind>) {
          // The range is named only when both ends are finite; a field with just a lower limit
          // gets the default alone.
          if (std::isfinite(k.min) && std::isfinite(k.max)) {
            // The zero text stands in for the bounds too: default 0, range 0 to 50 and the zero
            // text "auto" give "Default auto, from auto to 50."
            return "Default " + number_text(k.zero_text, k.default_value) + ", from " +
                   number_text(k.zero_text, k.min) + " to " + number_text(k.zero_text, k.max) + ".";
          }
          return "Default " + number_text(k.zero_text, k.default_value) + ".";
        } else if constexpr (std::is_same_v<K, client::ChoiceKind>) {
          for (const client::ChoiceOption& option : k.options) {
            if (option.value == k.default_value) return "Default " + option.label + ".";
          }
          // A default that matches none of the options has no label to show, so the sentence is
          // left out.
          return {};
        } else if constexpr (std::is_same_v<K, client::TextKind>) {
          return k.default_value.empty() ? std::string() : "Default " + k.default_value + ".";
        } else {
          // The kind's own values are its default list. With none of them and limits 1 and 9 the
          // sentence reads "Default none, each from 1 to 9."
          const std::string values = k.values.empty() ? std::string("none") : join_integer_list(k.values);
          return "Default " + values + ", each from " + std::to_string(k.min) + " to " + std::to_string(k.max) + ".";
        }
      },
      kind);
}

std::string help_text(const client::FormFieldSpec& field) {
  std::string help = description_text(field.description);
  const std::string sentence = default_sentence(field.kind);
  if (!sentence.empty()) {
    // The space is added only between two parts, so a field without a description starts directly
    // with the default sentence.
    if (!help.empty()) help += ' ';
    help += sentence;
  }
  return help;
}

// A string value as it is, any other value as its JSON text, the default
// when the key is missing.
std::string text_value(const Json* value, const std::string& fallback) {
  if (!value) return fallback;
  if (value->is_string()) return value->get<std::string>();
  return value->dump();
}

constexpr std::string_view kSvgFilter = "SVG images (*.svg)";
constexpr std::string_view kFontFilter = "Fonts (*.ttf *.otf)";
constexpr std::string_view kAllFilter = "All files (*.*)";

void set_file_chooser(FormField& row, std::string_view widget) {
  // Plain text fields leave here without a chooser; any other widget name, even an unknown one,
  // gets one.
  if (widget == "text") return;
  row.file = true;
  if (widget == "svg" || widget == "svgfile" || widget == "file") {
    row.file_title = "Choose an SVG image";
    // Qt separates the filters of a file dialog by ";;" and starts with the first, so the narrow
    // filter leads when the kind of file is known.
    row.file_filter = std::string(kSvgFilter) + ";;" + std::string(kAllFilter);
  } else if (widget == "font" || widget == "fontfile") {
    row.file_title = "Choose a font file";
    row.file_filter = std::string(kFontFilter) + ";;" + std::string(kAllFilter);
  } else {
    row.file_title = "Choose a file";
    // With no known kind of file the order is turned round, so the dialog starts by showing
    // everything.
    row.file_filter = std::string(kAllFilter) + ";;" + std::string(kSvgFilter) + ";;" + std::string(kFontFilter);
  }
}

// A NaN bound is replaced as well as an infinite one.
double form_bound(double bound, double limit) { return std::isfinite(bound) ? bound : limit; }

}  // namespace

std::vector<FormField> build_form_fields(std::span<const client::FormFieldSpec> fields, const Json& values,
                                         const Json& around) {
  // Read by field position below, so it needs one entry per field in the same order.
  const std::vector<FieldSectionKey> tabs = field_section_keys(fields);
  std::vector<FormField> rows;
  rows.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const client::FormFieldSpec& field = fields[i];
    FormField row;
    row.key = field.key;
    row.label = field.label;
    row.section = field.group;
    row.group = field.group;
    row.icon = tabs[i].key;
    // A field whose condition fails is hidden, not left out, so the rows keep matching the fields
    // one to one. The whole field list goes along for the condition to consult.
    row.visible = field_condition_holds(field, values, fields, around);
    row.help = help_text(field);
    const Json* value = member(values, field.key);
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, client::NumberKind>) {
            row.kind = field_kind::number;
            // A stored value of another type, such as the string "12" or null, is passed over for
            // the default.
            row.number = value && value->is_number() ? value->get<double>() : k.default_value;
            row.minimum = form_bound(k.min, -kFormLimit);
            row.maximum = form_bound(k.max, kFormLimit);
            row.whole = k.integer;
            row.zero_label = k.zero_text.value_or("");
          } else if constexpr (std::is_same_v<K, client::ChoiceKind>) {
            row.kind = field_kind::choice;
            // The stored text is kept even when none of the options below has it.
            row.text = text_value(value, k.default_value);
            for (const client::ChoiceOption& option : k.options) {
              row.options.push_back(option.value);
              row.option_labels.push_back(option.label);
            }
          } else if constexpr (std::is_same_v<K, client::TextKind>) {
            row.kind = field_kind::text;
            row.text = text_value(value, k.default_value);
            // An empty widget name counts as plain text and so gets no file chooser.
            set_file_chooser(row, k.widget.empty() ? std::string_view("text") : std::string_view(k.widget));
          } else {
            row.kind = field_kind::list;
            // Only a value that is not an array, or a missing one, brings the defaults; a stored
            // empty array does not.
            row.text = value && value->is_array() ? join_integer_list(json_integer_values(*value))
                                                  : join_integer_list(k.values);
          }
        },
        field.kind);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Returns the key with its JSON value, or none when the edit cannot be used. The field's kind
// decides how the edit is read: `number` for a number field, `text` for the others.
std::optional<std::pair<std::string, Json>> form_edit_value(std::span<const client::FormFieldSpec> fields,
                                                            const FormEdit& edit) {
  const auto field = std::ranges::find(fields, edit.key, &client::FormFieldSpec::key);
  // An edit for a key the form does not have is dropped without a message.
  if (field == fields.end()) return std::nullopt;
  return std::visit(
      [&](const auto& k) -> std::optional<std::pair<std::string, Json>> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, client::NumberKind>) {
          return std::pair{edit.key, std::isfinite(edit.number) ? Json(edit.number) : Json(nullptr)};
        } else if constexpr (std::is_same_v<K, client::IntListKind>) {
          std::optional<std::vector<std::int64_t>> numbers = parse_integer_list(edit.text, k.min, k.max);
          if (!numbers) {
            // The user learns of the rejected list through the main window's label, for example
            // "Slots: whole numbers from 1 to 9, apart by commas or spaces". The caller just sees
            // none.
            const std::string message = field->label + ": whole numbers from " + std::to_string(k.min) + " to " +
                                        std::to_string(k.max) + ", apart by commas or spaces";
            ui_thread_state().with_window([&](widgets::MainWindow& window) { window.set_label_text(message); });
            return std::nullopt;
          }
          // Begun as an array on purpose: a default-made JSON value is null and would stay so when
          // the list has no numbers.
          Json list = Json::array();
          for (const std::int64_t number : *numbers) list.push_back(number);
          return std::pair{edit.key, std::move(list)};
        } else {
          // Choices and texts both go out as strings, even when the text looks like a number.
          return std::pair{edit.key, Json(edit.text)};
        }
      },
      field->kind);
}

namespace {

// The widgets report a cancelled dialog as an empty text, so cancelling and answering with nothing
// look the same to the caller.
std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// No folder gives an empty text. The conversion may alter a path that is not valid UTF-8, so the
// result suits a dialog's starting folder but does not stand for the path itself.
std::string folder_text(const std::optional<std::filesystem::path>& folder) {
  return folder ? unicode::lossy_utf8(folder->string()) : std::string();
}

}  // namespace

SaveChoice MainWindowDialogs::ask_save_changes() {
  switch (widgets::ask_save_changes()) {
    case 0:
      return SaveChoice::Save;
    case 1:
      return SaveChoice::Discard;
    // Every answer but 0 and 1 counts as Cancel, so an unexpected one neither saves nor discards
    // the design.
    default:
      return SaveChoice::Cancel;
  }
}

std::optional<std::string> MainWindowDialogs::choose_design_to_open(
    const std::optional<std::filesystem::path>& folder) {
  return non_empty(widgets::open_design_dialog(folder_text(folder)));
}

std::optional<std::string> MainWindowDialogs::choose_design_save_path(
    const std::optional<std::filesystem::path>& folder, const std::string& file_name) {
  return non_empty(widgets::save_design_dialog(folder_text(folder), file_name));
}

std::optional<std::string> MainWindowDialogs::ask_text(const std::string& title, const std::string& prompt) {
  return non_empty(widgets::ask_text(title, prompt));
}

std::optional<std::string> MainWindowDialogs::ask_choice(const std::string& title, const std::string& prompt,
                                                         const std::vector<std::string>& items) {
  return non_empty(widgets::ask_choice(title, prompt, items));
}

bool MainWindowDialogs::confirm_missing_packs(const std::string& details) { return widgets::packs_needed(details); }

std::optional<std::vector<std::string>> MainWindowDialogs::choose_packs(const std::vector<PackChoice>& rows) {
  // The flag is needed because an empty list is a valid answer: the user may accept with nothing
  // ticked.
  bool accepted = false;
  std::vector<std::string> ticked = widgets::choose_packs(rows, accepted);
  if (!accepted) return std::nullopt;
  return ticked;
}

std::optional<std::string> MainWindowDialogs::choose_folder(const std::string& title,
                                                            const std::optional<std::filesystem::path>& start) {
  return non_empty(widgets::choose_folder(title, folder_text(start)));
}

void MainWindowDialogs::show_message(MessageLevel level, const std::string& title, const std::string& text,
                                     const std::string& details) {
  // The widget takes the level as a bare number, so the enum's fixed values are part of the
  // contract with it.
  widgets::show_message(static_cast<std::uint8_t>(level), title, text, details);
}

std::optional<std::size_t> MainWindowDialogs::ask_buttons(const std::string& title, const std::string& text,
                                                          const std::string& details,
                                                          const std::vector<std::string>& labels) {
  const std::int32_t pressed = widgets::ask_buttons(title, text, details, labels);
  // With two labels, 0 and 1 are returned while -1 and 2 give none, so the caller can index
  // `labels` with the result.
  if (pressed < 0 || static_cast<std::size_t>(pressed) >= labels.size()) return std::nullopt;
  return static_cast<std::size_t>(pressed);
}

Status MainWindowDialogs::open_url(const std::string& address) {
  if (widgets::open_url(address)) return ok();
  return fail("the system has no browser to open it in");
}

std::optional<std::vector<std::pair<std::string, Json>>> MainWindowDialogs::edit_form(
    const std::string& title, const std::string& text, const std::vector<client::FormFieldSpec>& rows,
    const Json& values) {
  bool accepted = false;
  // The edits come back in the widgets' form and are converted with the same `rows` that built the
  // form, so each key can be found again.
  const std::vector<FormEdit> edits = widgets::edit_form(title, text, build_form_fields(rows, values), accepted);
  if (!accepted) return std::nullopt;
  std::vector<std::pair<std::string, Json>> converted;
  for (const FormEdit& edit : edits) {
    // An edit that cannot be converted is skipped and the rest are kept, so an accepted form may
    // return fewer edits than were made, or an empty list. A key edited twice appears twice, the
    // later one last.
    if (std::optional<std::pair<std::string, Json>> value = form_edit_value(rows, edit)) {
      converted.push_back(std::move(*value));
    }
  }
  return converted;
}

}  // namespace kolvo::ui::bridge
