// The third-party notices the program carries: the components whose licences
// ask to be named, what each is used for and where its source is had, then
// the licence texts that must accompany the program. Lines end in CR LF and
// are at most 78 characters long. Any thread.
#pragma once

#include <string_view>

namespace kolvo::ui::bridge {

inline constexpr std::string_view kNoticesHeading = "Kolvo third-party notices";

std::string_view notices_text();

}  // namespace kolvo::ui::bridge
