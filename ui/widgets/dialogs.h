// The modal dialogs the logic opens: prompts, the packs chooser and notice,
// a settings form, file and folder choosers, message boxes, and handing a URL
// to the desktop. Each builds its dialog over `dialog_parent`, runs it and
// returns when the user closes it; none keeps anything between calls.
// Cancelled or closed, a dialog that answers text answers an empty text.
// Qt thread only, with the Qt application running.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/widget_records.h"

namespace kolvo::ui::widgets {

// One line of text; empty when cancelled.
std::string ask_text(std::string_view title, std::string_view label);
// One of `items` (the first current); empty when cancelled.
std::string ask_choice(std::string_view title, std::string_view label, const std::vector<std::string>& items);

// The packs chooser: the ids of the ticked rows in row order when the user
// pressed OK (`accepted` true, possibly none), else nothing (`accepted` false).
std::vector<std::string> choose_packs(const std::vector<PackChoice>& packs, bool& accepted);
// The notice of packs a design needs, `detail` naming them: true when the
// user asked to see the packs.
bool packs_needed(std::string_view detail);

// A settings form: every edit made while it ran, in order (a key edited twice
// comes twice, the last with its final value), when the user pressed OK
// (`accepted` true); nothing when cancelled (`accepted` false).
std::vector<FormEdit> edit_form(std::string_view title, std::string_view intro, const std::vector<FormField>& fields,
                                bool& accepted);

// A file to open (`filter` in Qt's syntax, several joined by ";;"); empty when cancelled.
std::string open_file_dialog(std::string_view caption, std::string_view filter);
// A folder, starting in `folder`; empty when cancelled.
std::string choose_folder(std::string_view caption, std::string_view folder);

// A message with its detail: kind 0 information, 1 warning, any other critical.
void show_message(std::uint8_t kind, std::string_view title, std::string_view message, std::string_view detail);
// A message answered by one of `buttons`: the first accepts (and is the
// default), the last of two or more rejects (Escape presses it). The answer is
// the pressed button's position, or −1 for a button not in the list (Qt's own
// OK, shown when the list is empty).
std::int32_t ask_buttons(std::string_view title, std::string_view message, std::string_view detail,
                         const std::vector<std::string>& buttons);

// Hands the URL (parsed tolerantly) to the desktop: whether it was opened.
bool open_url(std::string_view url);

}  // namespace kolvo::ui::widgets
