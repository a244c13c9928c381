// The intake's public key as configured: 64 hexadecimal digits, read when a
// report is sent so that a wrong key shows in the report window.
#pragma once

#include <string_view>

#include "bug_report/report_error.h"
#include "bug_report/seal.h"

namespace kolvo::bug_report {

// Trims Unicode white space, then reads hexadecimal pairs (either case).
// BadKey: "{text} is not a key in hexadecimal" (odd length or a non-digit),
// "Invalid public key" (not 32 bytes), "Non-canonical encoding" (a value from
// 2^255 - 19 to 2^255 - 1). The top bit of the last byte is accepted.
ReportResult<PublicKey> decode_intake_key(std::string_view text);

}  // namespace kolvo::bug_report
