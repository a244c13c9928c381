/*
 * Builds the maker's name, web address and QR options from the settings, using the defaults where
 * a name or address is absent or blank.
 */
#include "mark_base/maker_identity.h"

#include "base/unicode.h"

namespace kolvo::mark_base {

namespace {

// Trimmed before the test, so white space alone also gives the fallback.
std::string trimmed_or(std::string_view text, std::string_view fallback) {
  std::string_view trimmed = unicode::trim_white_space(text);
  return std::string(trimmed.empty() ? fallback : trimmed);
}

}  // namespace

MakerIdentity maker_identity(const Settings& settings) {
  MakerIdentity identity;
  identity.name = trimmed_or(settings.text_or_number("MAKER_NAME", kDefaultMakerName), kDefaultMakerName);
  identity.web_address =
      trimmed_or(settings.text_or_number("MAKER_URL", kDefaultMakerAddress), kDefaultMakerAddress);
  identity.qr.verbatim = false;
  identity.qr.level = qr_level_from_letter(settings.text("MAKER_QR_EC", "L"));
  return identity;
}

}  // namespace kolvo::mark_base
