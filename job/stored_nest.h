// An automatic layout kept in the design file, for the one kind of layout a
// nest from scratch does not give again: one the edits made, where an edit
// placed only its changed pieces again and left the rest where they stood.
// Saved, reopened and nested afresh, such a design would show other sheets
// than the ones the user saw and perhaps cut. The record names the nest key it
// was laid out for by a digest, so a design changed since (by another version
// that kept the record as it came, say) is nested afresh; a record that
// passes is judged again by the nest's own fit tests before it is taken.
//
// The file holds it as the extra block `kStoredNestBlock`: per stock id, the
// key's digest, each board as text and the pieces left off; an older version
// keeps the block as another program's and writes it back unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/design_document.h"
#include "job/job_nest_records.h"
#include "nest/records.h"

namespace kolvo::job {

struct StoredNest {
  std::string key;                      // nest_key_digest of the key it was laid out for
  std::vector<nest::NestBoard> boards;  // in nest order, placements in the order placed
  std::vector<std::uint32_t> unplaced;  // piece indices, ascending
  friend bool operator==(const StoredNest&, const StoredNest&) = default;
};

inline constexpr std::string_view kStoredNestBlock = "automatic_layout";

// 32 lower-case hex digits of two SipHash-1-3 digests (fixed keys) over every
// number, shape and order of the key, doubles by their bits: equal keys give
// equal digests on every machine and in every run; where a number differs
// only in its sign of zero or its NaN, the digest may differ too, which only
// sends the design to a nest from scratch.
std::string nest_key_digest(const NestKey& key);

// The record of a nested job whose layout the edits made; none for any other
// (a nest from scratch, a manual layout).
std::optional<StoredNest> stored_nest_of(const JobNest& nested);

// The block's value: stock id to record, in the map's order.
document::ValueTree stored_nests_value(const std::map<std::string, StoredNest>& nests);

// The records the block holds; an entry that does not read as one, or holds
// more pieces or boards than one nest places (MAX_NEST_PIECES), is left out
// (its stock is nested afresh), never a failure. Null or not a map: none.
std::map<std::string, StoredNest> read_stored_nests(const document::ValueTree* block);

}  // namespace kolvo::job
