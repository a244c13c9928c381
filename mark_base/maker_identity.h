// Who made a piece, as the maker's mark engraves it: a name, a web address and
// the options of the address's QR code, read from the maker settings.
#pragma once

#include <string>
#include <string_view>

#include "mark_base/qr_level.h"
#include "mark_base/settings.h"

namespace kolvo::mark_base {

// Engraved when the maker has given none.
inline constexpr std::string_view kDefaultMakerName = "Made with Kolvo";
// Likewise the address: host and path, no scheme.
inline constexpr std::string_view kDefaultMakerAddress = "kolvo.app/maker";

struct MakerIdentity {
  std::string name;
  std::string web_address;
  QrOptions qr;  // never verbatim here, so the address may be compacted
};

// MAKER_NAME and MAKER_URL (texts, or numbers written as integers where
// whole), trimmed of white space, the defaults when blank; MAKER_QR_EC by the
// one-letter rule. Notes all three keys as read. Never fails.
MakerIdentity maker_identity(const Settings& settings);

}  // namespace kolvo::mark_base
