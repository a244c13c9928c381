/*
 * Turns finding kinds into their names and appends findings to a report. Both are plain functions
 * without shared state: the caller owns the report, and the order of the calls is the order of the
 * findings.
 */
#include "design/store/repair_report.h"

#include "base/unicode.h"

namespace kolvo::design::store {

std::string_view issue_kind_name(IssueKind kind) {
  // Without a default label, a compiler that warns on unhandled enumerators can point at a kind
  // added to the enum but not here.
  switch (kind) {
    case IssueKind::UNKNOWN_PRODUCT: return "UNKNOWN_PRODUCT";
    case IssueKind::MISSING_PACK: return "MISSING_PACK";
    case IssueKind::LOCKED_PACK: return "LOCKED_PACK";
    case IssueKind::UNKNOWN_PARAM: return "UNKNOWN_PARAM";
    case IssueKind::STOCK_PARAM_ON_ITEM: return "STOCK_PARAM_ON_ITEM";
    case IssueKind::INVALID_VALUE: return "INVALID_VALUE";
    case IssueKind::INVALID_ITEM: return "INVALID_ITEM";
    case IssueKind::INVALID_DECAL: return "INVALID_DECAL";
    case IssueKind::INVALID_MOUNT: return "INVALID_MOUNT";
    case IssueKind::MISSING_REFERENCE: return "MISSING_REFERENCE";
    case IssueKind::MALFORMED_ROW: return "MALFORMED_ROW";
    case IssueKind::INVALID_LAYOUT: return "INVALID_LAYOUT";
    case IssueKind::TEXT_NOT_UTF8: return "TEXT_NOT_UTF8";
    case IssueKind::HOT_JOURNAL_ROLLED_BACK: return "HOT_JOURNAL_ROLLED_BACK";
    case IssueKind::JOURNAL_SET_ASIDE: return "JOURNAL_SET_ASIDE";
    case IssueKind::UNKNOWN_TABLE_KEPT: return "UNKNOWN_TABLE_KEPT";
    case IssueKind::READ_ONLY_FILE: return "READ_ONLY_FILE";
    case IssueKind::WAL_SET_ASIDE: return "WAL_SET_ASIDE";
    case IssueKind::UNKNOWN_COLUMN_DROPPED: return "UNKNOWN_COLUMN_DROPPED";
    case IssueKind::UNKNOWN_TABLE_DROPPED: return "UNKNOWN_TABLE_DROPPED";
    case IssueKind::VIRTUAL_TABLE_DROPPED: return "VIRTUAL_TABLE_DROPPED";
    case IssueKind::HARD_LINKED_FILE: return "HARD_LINKED_FILE";
    case IssueKind::OWNER_NOT_KEPT: return "OWNER_NOT_KEPT";
  }
  // Reached by a value outside the enumerators, such as a byte cast to the enum; the name matches
  // the default kind of `RepairIssue`.
  return "MALFORMED_ROW";
}

// Every finding passes here, and findings quote what a file held (a key, a
// text value): a byte that is not UTF-8 becomes U+FFFD, so every answer and
// log that carries a finding is text.
void push_repair_issue(RepairReport& report, IssueKind kind, std::optional<std::uint32_t> item,
                       std::string_view subject, std::string_view message) {
  // The values follow the field order of `RepairIssue`; the empty second one is `kept_aside`,
  // which must not be set together with `item`.
  report.push_back(RepairIssue{item, std::nullopt, unicode::lossy_utf8(subject), unicode::lossy_utf8(message), kind});
}

}  // namespace kolvo::design::store
