// The modal dialogs the logic opens. Each builds over `dialog_parent`, runs
// and returns when closed, keeping nothing between calls; cancelled or closed,
// one that answers text answers "". Qt thread only, the application running.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/widget_records.h"

namespace kolvo::ui::widgets {

// One line.
std::string ask_text(std::string_view title, std::string_view label);
// The first of `items` is current.
std::string ask_choice(std::string_view title, std::string_view label, const std::vector<std::string>& items);

// The ticked ids in row order on OK (`accepted` true, maybe none), else none.
std::vector<std::string> choose_packs(const std::vector<PackChoice>& packs, bool& accepted);
// `detail` names the packs; true when the user asked to see them.
bool packs_needed(std::string_view detail);

// Every edit in order on OK (a key edited twice comes twice); none if cancelled.
std::vector<FormEdit> edit_form(std::string_view title, std::string_view intro, const std::vector<FormField>& fields,
                                bool& accepted);

// `filter` in Qt's syntax, several joined by ";;".
std::string open_file_dialog(std::string_view caption, std::string_view filter);
// Starts in `folder`.
std::string choose_folder(std::string_view caption, std::string_view folder);

// Kind 0 information, 1 warning, any other critical.
void show_message(std::uint8_t kind, std::string_view title, std::string_view message, std::string_view detail);
// The first button accepts (the default), the last of two or more rejects
// (Escape). Answers the pressed one's position, or −1 for Qt's own OK, shown
// when the list is empty.
std::int32_t ask_buttons(std::string_view title, std::string_view message, std::string_view detail,
                         const std::vector<std::string>& buttons);

// Parsed tolerantly; whether the desktop opened it.
bool open_url(std::string_view url);

}  // namespace kolvo::ui::widgets
