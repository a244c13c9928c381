/*
 * Turns an edited layout into a record of plain text and back. On the way out, the nest key
 * becomes a digest and each board one line of numbers. On the way in, the text is parsed strictly,
 * and a record with one bad field is dropped whole while the other stocks keep theirs. Writer and
 * reader share one format, so a change to the separators or the field order has to be made in
 * both. Comparing the digest with the present key is left to the caller.
 */
#include "job/stored_nest.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/float_text.h"
#include "base/siphash.h"
#include "job/nest_job.h"
#include "nest/nest_engine.h"

namespace kolvo::job {

using document::ValueTree;

namespace {

// Raised when the key's fields or their meaning change, so that records of
// the old form are nested afresh.
constexpr std::uint64_t kDigestForm = 1;

// Both hashers take every word.
struct KeyHasher {
  // The two seeds differ only in their last byte, which is enough to make two unrelated 64-bit
  // digests of the same input; together they give 128 bits.
  SipHasher13 a{0x6b6f6c766f2d6e65ull, 0x73742d6b65792d61ull};
  SipHasher13 b{0x6b6f6c766f2d6e65ull, 0x73742d6b65792d62ull};
  void word(std::uint64_t w) {
    a.write_u64(w);
    b.write_u64(w);
  }
  void number(double v) { word(std::bit_cast<std::uint64_t>(v)); }
  void text(std::string_view s) {
    // The length goes in before the bytes, so that neighbouring texts cannot run together: "ab",
    // "c" and "a", "bc" hash differently.
    word(s.size());
    a.write(std::as_bytes(std::span(s.data(), s.size())));
    b.write(std::as_bytes(std::span(s.data(), s.size())));
  }
};

void append_hex(std::string& out, std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Starts at the highest four bits and keeps leading zeros, so a value takes 16 digits whatever
  // its size.
  for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kDigits[(v >> shift) & 0xf]);
}

// "W L;part turns x y;..." with every number in its shortest exact form.
std::string board_text(const nest::NestBoard& board) {
  std::string out = shortest_repr(board.size.width) + " " + shortest_repr(board.size.length);
  for (const nest::Placement& p : board.placements) {
    out += ';';
    out += std::to_string(p.part);
    out += ' ';
    out += std::to_string(p.turns);
    out += ' ';
    // The shortest text that reads back as the same double, so a board comes back exactly where it
    // stood, with no drift from saving.
    out += shortest_repr(p.x);
    out += ' ';
    out += shortest_repr(p.y);
  }
  return out;
}

// Reads the numbers of `text` separated by single spaces, in order; false
// where one does not read whole or the count differs.
template <class... T>
bool read_fields(std::string_view text, T&... fields) {
  bool good = true;
  std::size_t at = 0;
  std::size_t index = 0;
  auto one = [&](auto& field) {
    if (!good) return;
    // One space is asked for before each field but the first. from_chars skips no blanks, so a
    // doubled space fails at the next number.
    if (index++ > 0) {
      if (at >= text.size() || text[at] != ' ') {
        good = false;
        return;
      }
      ++at;
    }
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(begin, end, field);
    if (ec != std::errc() || stop == begin) {
      good = false;
      return;
    }
    at = static_cast<std::size_t>(stop - text.data());
  };
  (one(fields), ...);
  // Text left over after the last field fails as well, so "1 2 3" does not read as two fields.
  return good && at == text.size();
}

// At most `room` placements; `room` is lowered by those read.
std::optional<nest::NestBoard> read_board(std::string_view text, std::size_t& room) {
  nest::NestBoard board;
  std::size_t cut = text.find(';');
  // With no ';' the cut is npos and substr takes the whole text, which is a board without
  // placements.
  if (!read_fields(text.substr(0, cut), board.size.width, board.size.length)) return std::nullopt;
  while (cut != std::string_view::npos) {
    if (room == 0) return std::nullopt;
    --room;
    text.remove_prefix(cut + 1);
    cut = text.find(';');
    nest::Placement p;
    // A ';' at the end leaves an empty placement here, which does not read, so the board is
    // refused.
    if (!read_fields(text.substr(0, cut), p.part, p.turns, p.x, p.y)) return std::nullopt;
    board.placements.push_back(p);
  }
  return board;
}

const std::string* text_of(const ValueTree* value) {
  return value != nullptr ? std::get_if<std::string>(&value->value) : nullptr;
}

std::optional<StoredNest> read_stored_nest(const ValueTree& entry) {
  const auto* fields = std::get_if<ValueTree::Map>(&entry.value);
  if (fields == nullptr) return std::nullopt;
  const std::string* key = text_of(fields->find("key"));
  const auto* boards = fields->find("boards") ? std::get_if<ValueTree::List>(&fields->find("boards")->value) : nullptr;
  const std::string* unplaced = text_of(fields->find("unplaced"));
  if (key == nullptr || boards == nullptr || unplaced == nullptr) return std::nullopt;
  // No more pieces than one nest places, so a crafted block costs no more
  // than a real one.
  std::size_t room = MAX_NEST_PIECES;
  // The number of boards is checked apart from `room`, since a board without placements takes
  // nothing from it.
  if (boards->size() > room) return std::nullopt;
  StoredNest nest;
  nest.key = *key;
  for (const ValueTree& board : *boards) {
    const std::string* text = text_of(&board);
    if (text == nullptr) return std::nullopt;
    // `room` goes by reference from board to board and on to the unplaced pieces, so the limit
    // holds for the whole record and not for each board.
    std::optional<nest::NestBoard> read = read_board(*text, room);
    if (!read) return std::nullopt;
    nest.boards.push_back(std::move(*read));
  }
  std::string_view rest = *unplaced;
  while (!rest.empty()) {
    const std::size_t cut = rest.find(' ');
    std::uint32_t index = 0;
    // The test sees the value before the decrement. At 0 the function returns at once, so the
    // wrapped value is never used.
    if (room-- == 0 || !read_fields(rest.substr(0, cut), index)) return std::nullopt;
    nest.unplaced.push_back(index);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    // A space with nothing after it ends the loop without another read, so "3 " has to be refused
    // here.
    if (cut != std::string_view::npos && rest.empty()) return std::nullopt;
  }
  return nest;
}

}  // namespace

std::string nest_key_digest(const NestKey& key) {
  KeyHasher h;
  h.word(kDigestForm);
  for (double v : {key.width, key.length, key.keep_stock, key.cut_plus_edge, key.cut_width, key.part_gap,
                   key.array_gap})
    h.number(v);
  h.word(key.has_pin_row ? 1 : 0);
  // Each list's length goes in before its entries, so an entry at the end of one list cannot be
  // taken for the start of the next.
  h.word(key.parts.size());
  for (const nest::NestPart& part : key.parts) {
    h.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(part.id)));
    // One bit a flag: `spacing_b_x` with `may_quarter_turn` gives 5, `spacing_b_y` alone gives 2.
    h.word((part.spacing_b_x ? 1u : 0u) | (part.spacing_b_y ? 2u : 0u) | (part.may_quarter_turn ? 4u : 0u));
    const auto [first, second] = nest::part_shape_digest(part);
    h.word(first);
    h.word(second);
  }
  h.word(key.part_orders.size());
  for (const PartOrder& order : key.part_orders) {
    h.word(static_cast<std::uint64_t>(order.placing.mode));
    h.number(order.placing.width);
    h.number(order.placing.length);
    h.text(order.number);
  }
  h.word(key.keep_outs.size());
  for (const nest::KeepOut& k : key.keep_outs)
    for (double v : {k.x, k.y, k.width, k.length}) h.number(v);
  std::string out;
  out.reserve(32);
  append_hex(out, h.a.finish());
  append_hex(out, h.b.finish());
  return out;
}

std::optional<StoredNest> stored_nest_of(const JobNest& nested) {
  const NestKey* key = std::get_if<NestKey>(&nested.key);
  // A key of another alternative has no digest, and a layout not kept over edits needs no record,
  // so both give none.
  if (key == nullptr || !nested.kept_over_edits) return std::nullopt;
  return StoredNest{nest_key_digest(*key), nested.boards, nested.unplaced};
}

ValueTree stored_nests_value(const std::map<std::string, StoredNest>& nests) {
  ValueTree::Map block;
  for (const auto& [stock, nest] : nests) {
    ValueTree::List boards;
    boards.reserve(nest.boards.size());
    for (const nest::NestBoard& board : nest.boards) boards.push_back(ValueTree::text(board_text(board)));
    std::string unplaced;
    for (std::uint32_t i : nest.unplaced) {
      // A space goes between numbers and not after the last, as the reader refuses a trailing one.
      if (!unplaced.empty()) unplaced += ' ';
      unplaced += std::to_string(i);
    }
    ValueTree::Map entry;
    entry.insert_or_assign("key", ValueTree::text(nest.key));
    entry.insert_or_assign("boards", ValueTree::list(std::move(boards)));
    entry.insert_or_assign("unplaced", ValueTree::text(std::move(unplaced)));
    block.insert_or_assign(stock, ValueTree::map(std::move(entry)));
  }
  return ValueTree::map(std::move(block));
}

std::map<std::string, StoredNest> read_stored_nests(const ValueTree* block) {
  std::map<std::string, StoredNest> nests;
  const auto* stocks = block != nullptr ? std::get_if<ValueTree::Map>(&block->value) : nullptr;
  if (stocks == nullptr) return nests;
  for (const auto& [stock, entry] : *stocks)
    if (std::optional<StoredNest> nest = read_stored_nest(entry)) nests.insert_or_assign(stock, std::move(*nest));
  return nests;
}

}  // namespace kolvo::job
