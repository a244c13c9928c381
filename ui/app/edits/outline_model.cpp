/*
 * Gives outline rows an identity that outlives them and answers the user's events on them. Each
 * row's selection reduces to a key of order, item, part and decal, and the collapsed set, scroll
 * anchor and selected row are all kept as such keys. The three event functions turn a widget index
 * into a row under the editor lock and record its key, which the next rebuild in sync_selection
 * reads back.
 */
#include "ui/app/edits/outline_model.h"

#include <algorithm>
#include <mutex>

#include "base/unicode.h"
#include "ui/core/decal_form.h"

namespace kolvo::ui {

namespace {

// A row's budget for the decal text, prefix included.
constexpr std::size_t kDecalTextLimit = 30;

// The row at a signed index from the widget, or none outside the rows.
const OutlineRow* row_at(const std::vector<OutlineRow>& rows, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return nullptr;
  return &rows[static_cast<std::size_t>(index)];
}

// The first `count` characters of the text.
std::string first_characters(std::string_view text, std::size_t count) {
  const std::u32string characters = unicode::decode_utf8(text);
  std::string out;
  for (std::size_t i = 0; i < count && i < characters.size(); ++i) unicode::append_utf8(out, characters[i]);
  return out;
}

std::string decal_row_text(const client::Decal& decal) {
  const std::string kind = decal.kind.value_or("");
  const std::string prefix = kind + ": ";
  Result<DecalKind> known = parse_decal_kind(kind);
  if (known && *known == DecalKind::Svg) {
    const std::string block = decal.block.value_or("");
    return prefix + (block.empty() ? std::string("SVG file") : block);
  }
  const std::string payload = decal.payload.value_or("");
  const std::size_t used = unicode::code_point_count(prefix);
  // With a four-letter kind the prefix takes 6 characters and leaves 24: a payload of 24 stays
  // whole, one of 25 becomes 23 characters and the ellipsis. The floor of 1 keeps `budget - 1`
  // from wrapping below zero when the prefix alone fills the limit.
  const std::size_t budget = used < kDecalTextLimit ? kDecalTextLimit - used : 1;
  if (unicode::code_point_count(payload) <= budget) return prefix + payload;
  return prefix + first_characters(payload, budget - 1) + "\u2026";
}

}  // namespace

// A decal's key leaves out its part, so it still matches after the decal moves to another part of
// the same item. An order with an empty name still sets the order field, which keeps it apart from
// the all-none key that stands for no selection.
OutlineKey outline_selection_key(const OutlineSelection& selection) {
  struct KeyOf {
    OutlineKey operator()(const OutlineSelection::Order& order) const { return {order.name, {}, {}, {}}; }
    OutlineKey operator()(const OutlineSelection::Item& item) const { return {{}, item.item.id.text(), {}, {}}; }
    OutlineKey operator()(const OutlineSelection::Part& part) const { return {{}, part.item.id.text(), part.part, {}}; }
    OutlineKey operator()(const OutlineSelection::Decal& decal) const {
      return {{}, decal.item.id.text(), {}, decal.decal.id};
    }
  };
  return std::visit(KeyOf{}, selection.row);
}

OutlineKey part_outline_key(std::string_view item_id, std::string_view part) {
  return {{}, std::string(item_id), std::string(part), {}};
}

bool outline_keys_equal(const OutlineKey& a, const OutlineKey& b) { return a == b; }

bool rows_contain_key(std::span<const OutlineRow> rows, const OutlineKey& key) {
  return std::ranges::any_of(rows, [&](const OutlineRow& row) { return outline_selection_key(row.selection) == key; });
}

bool outline_key_expanded(const std::set<OutlineKey>& collapsed, const OutlineKey& key) {
  return !collapsed.contains(key);
}

OutlineRow new_outline_row(const OutlineMemo& memo, OutlineSelection selection) {
  OutlineRow row;
  // The key is taken before the next line moves the selection away.
  row.expanded = outline_key_expanded(memo.collapsed, outline_selection_key(selection));
  row.selection = std::move(selection);
  return row;
}

std::string outline_row_text(const OutlineSelection& selection) {
  struct TextOf {
    std::string operator()(const OutlineSelection::Order& order) const {
      return order.name.empty() ? std::string("Order (no number)") : "Order " + order.name;
    }
    std::string operator()(const OutlineSelection::Item& item) const {
      std::string text = item.item.product + "  \u00d7" + std::to_string(item.item.quantity);
      if (!item.item.warnings.empty()) text += "  \u26a0";
      return text;
    }
    std::string operator()(const OutlineSelection::Part& part) const { return part.part; }
    std::string operator()(const OutlineSelection::Decal& decal) const { return decal_row_text(decal.decal); }
  };
  return std::visit(TextOf{}, selection.row);
}

std::optional<OutlineSelection> select_outline_row(EditorState& editor, std::int32_t index) {
  std::lock_guard guard(editor.lock);
  const OutlineRow* row = row_at(editor.rows, index);
  if (row == nullptr) {
    editor.selection_key = OutlineKey{};
    return std::nullopt;
  }
  editor.selection_key = outline_selection_key(row->selection);
  // The copy is made while the lock is held, because `row` points into `editor.rows`, which a
  // rebuild replaces.
  return row->selection;
}

void scroll_outline(EditorState& editor, std::int32_t index, double offset) {
  if (index < 0) return;
  std::lock_guard guard(editor.lock);
  const OutlineRow* row = row_at(editor.rows, index);
  // An index past the last row leaves an empty anchor, which matches no row, so sync_selection
  // falls back to the stored index, clamped to the rows it has.
  editor.memo.anchor = row != nullptr ? outline_selection_key(row->selection) : OutlineKey{};
  editor.memo.scroll_row = static_cast<std::size_t>(index);
  editor.memo.scroll_offset = offset;
}

void expand_outline_row(EditorState& editor, std::int32_t index, bool expanded) {
  std::lock_guard guard(editor.lock);
  const OutlineRow* row = row_at(editor.rows, index);
  if (row == nullptr) return;
  const OutlineKey key = outline_selection_key(row->selection);
  // Only the collapsed set changes; the `expanded` flag in `editor.rows` keeps its value until the
  // rows are next built.
  if (expanded) {
    editor.memo.collapsed.erase(key);
  } else {
    editor.memo.collapsed.insert(key);
  }
}

}  // namespace kolvo::ui
