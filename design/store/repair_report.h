// The findings that opening a design records: what the reading and the check
// after it repaired or kept aside, in the order found. Reading a design file
// adds two kinds (a missing embedded file, an unreadable placement); the
// design check appends its own after them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo::design::store {

// The kinds of repair, in their stored order (one byte each).
enum class IssueKind : std::uint8_t {
  UNKNOWN_PRODUCT,
  MISSING_PACK,
  LOCKED_PACK,
  UNKNOWN_PARAM,
  STOCK_PARAM_ON_ITEM,
  INVALID_VALUE,
  INVALID_ITEM,
  INVALID_DECAL,
  INVALID_MOUNT,
  MISSING_REFERENCE,
  MALFORMED_ROW,
  INVALID_LAYOUT,
  // What the open found of the file itself rather than of its rows, or a
  // text it had to show otherwise: each its own kind, so that its code says
  // what it is.
  TEXT_NOT_UTF8,            // a stored text whose bytes are not UTF-8, shown with U+FFFD
  HOT_JOURNAL_ROLLED_BACK,  // another program's unfinished change, rolled back in a private copy
  JOURNAL_SET_ASIDE,        // a journal beside the file that is not the file's, left unplayed
  UNKNOWN_TABLE_KEPT,       // a table this version does not know, kept through a save over the file
  READ_ONLY_FILE,           // the file's mode denies writing: a save must go under another name
  WAL_SET_ASIDE,            // a write-ahead log beside the file that is not the file's, left unplayed
  UNKNOWN_COLUMN_DROPPED,   // a column this version does not know on a table it knows: a save drops it
  UNKNOWN_TABLE_DROPPED,    // a table this version does not know that cannot be made again: a save drops it
  VIRTUAL_TABLE_DROPPED,    // a virtual table with its data tables: a save drops them
  HARD_LINKED_FILE,         // the file has other names, which a save leaves holding the old design
  OWNER_NOT_KEPT,           // the file's owner or group, which a save by this user cannot keep
};

// "UNKNOWN_PRODUCT" ... "OWNER_NOT_KEPT"; the API's warning code is the name
// in lower case.
std::string_view issue_kind_name(IssueKind kind);

// One finding. At most one of `item` and `kept_aside` is set; neither: the
// design as a whole (a stock).
struct RepairIssue {
  std::optional<std::uint32_t> item;        // the item's index on the cut list
  std::optional<std::uint32_t> kept_aside;  // the item's index among the kept-aside items
  std::string subject;                      // a key, a product id, a part name, ...
  std::string message;                      // one sentence for the user
  IssueKind kind = IssueKind::MALFORMED_ROW;
  friend bool operator==(const RepairIssue&, const RepairIssue&) = default;
};

using RepairReport = std::vector<RepairIssue>;

// Appends one finding (no kept-aside place), its subject and message made
// UTF-8 (a byte that is not becomes U+FFFD): the one way findings are made.
void push_repair_issue(RepairReport& report, IssueKind kind, std::optional<std::uint32_t> item,
                       std::string_view subject, std::string_view message);

}  // namespace kolvo::design::store
