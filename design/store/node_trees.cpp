// Reading the extra and unreadable node tables back into value trees: one
// query per table, the trees rebuilt from parent ids, with the depth, the
// repeated ids and the cycles a crafted file could hold refused.
#include <unordered_map>

#include "document/value_tree_depth.h"
#include "design/store/design_reader.h"
#include "design/store/open_budget.h"

namespace kolvo::design::store {

namespace {

// One row of a node table. No parent makes it a root; `scalar` is empty for a map, a list and a
// null, whose kind says all there is.
struct Node {
  std::optional<std::int64_t> parent;
  std::string kind;
  std::optional<std::string> key;
  std::optional<document::ValueTree> scalar;
};

// The rows of one table, indexed for the walk down. `children` and `roots` keep the query's order,
// by position and then id, and that order becomes the order of list entries and trees.
struct NodeRows {
  std::unordered_map<std::int64_t, Node> nodes;
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> children;
  std::vector<std::int64_t> roots;
};

const std::vector<std::int64_t>& children_of(const NodeRows& rows, std::int64_t id) {
  // One shared empty list, so that a node without children can also be answered by reference.
  static const std::vector<std::int64_t> none;
  auto found = rows.children.find(id);
  return found == rows.children.end() ? none : found->second;
}

// Builds the tree under one node by recursion. It relies on read_node_trees having refused
// repeated ids and cycles; the depth bound then also keeps a long chain of nodes from exhausting
// the stack. The root is depth 1, so a node at exactly the maximum is still built.
Result<document::ValueTree> build_value_tree(const NodeRows& rows, std::int64_t id, std::size_t depth) {
  auto found = rows.nodes.find(id);
  if (found == rows.nodes.end()) return document::ValueTree();
  if (depth > document::MAX_VALUE_TREE_DEPTH) {
    return fail("a value tree in the design is nested deeper than " + std::to_string(document::MAX_VALUE_TREE_DEPTH) +
                " levels");
  }
  const Node& node = found->second;
  if (node.kind == "map") {
    document::ValueTree::Map map;
    for (std::int64_t child : children_of(rows, id)) {
      auto child_node = rows.nodes.find(child);
      if (child_node == rows.nodes.end()) continue;
      KOLVO_TRY(document::ValueTree tree, build_value_tree(rows, child, depth + 1));
      // A child without a key goes under the empty key, and of two children with the same key the
      // later in position order wins.
      map.insert_or_assign(child_node->second.key.value_or(std::string()), std::move(tree));
    }
    return document::ValueTree::map(std::move(map));
  }
  if (node.kind == "list") {
    document::ValueTree::List list;
    for (std::int64_t child : children_of(rows, id)) {
      // Keys of list entries are not looked at: only their order counts.
      KOLVO_TRY(document::ValueTree tree, build_value_tree(rows, child, depth + 1));
      list.push_back(std::move(tree));
    }
    return document::ValueTree::list(std::move(list));
  }
  return node.scalar.value_or(document::ValueTree());
}

// Picks the column by kind. A container or null gives no scalar; booleans share the integer
// column, where any value but 0 is true; every remaining kind is read as text.
Result<std::optional<document::ValueTree>> node_scalar(const Statement& row, std::string_view kind) {
  if (kind == "map" || kind == "list" || kind == "null") return std::optional<document::ValueTree>();
  if (kind == "real") {
    KOLVO_TRY(double value, row.number("real_value"));
    return std::optional<document::ValueTree>(document::ValueTree::real(value));
  }
  if (kind == "integer") {
    KOLVO_TRY(std::int64_t value, row.integer("integer_value"));
    return std::optional<document::ValueTree>(document::ValueTree::integer(value));
  }
  if (kind == "boolean") {
    KOLVO_TRY(std::int64_t value, row.integer("integer_value"));
    return std::optional<document::ValueTree>(document::ValueTree::boolean(value != 0));
  }
  KOLVO_TRY(std::string value, row.text("text_value"));
  return std::optional<document::ValueTree>(document::ValueTree::text(std::move(value)));
}

// Each node has one parent, so from the roots every node is reached at most
// once; a node whose parents lead back to itself is never reached and would
// be lost silently, so such a file is refused.
Status check_no_cycle(const NodeRows& rows) {
  // Unseen is 0, which is what state[...] gives an id it has not met. OnPath marks the nodes of
  // the current climb, Done those of earlier climbs.
  enum : std::uint8_t { Unseen, OnPath, Done };
  std::unordered_map<std::int64_t, std::uint8_t> state;
  state.reserve(rows.nodes.size());
  std::vector<std::int64_t> path;
  for (const auto& [start, unused] : rows.nodes) {
    path.clear();
    std::optional<std::int64_t> at = start;
    while (at) {
      auto node = rows.nodes.find(*at);
      if (node == rows.nodes.end()) break;  // a missing parent: an orphan, never read
      std::uint8_t& seen = state[*at];
      // An earlier climb went on from here and found no cycle, so this one can stop. Each node is
      // thus marked once, and the whole check takes time in proportion to the rows.
      if (seen == Done) break;
      // With 1 under 2 and 2 under 1, the climb from 1 marks 1, then 2, and meets 1 again still
      // marked OnPath.
      if (seen == OnPath) return fail("the design's value trees hold a node that is its own ancestor");
      seen = OnPath;
      path.push_back(*at);
      at = node->second.parent;
    }
    for (std::int64_t id : path) state[id] = Done;
  }
  return ok();
}

}  // namespace

Result<std::vector<std::pair<std::optional<std::string>, document::ValueTree>>> read_node_trees(Connection& db,
                                                                                      std::string_view table,
                                                                                      OpenBudget* budget) {
  // The name is joined into the SQL text, as a table name cannot be a bound parameter, so only
  // these two names are let through.
  if (table != "extra_node" && table != "unreadable_node") return fail("no node table " + std::string(table));
  OpenBudget own_budget;
  // Without a caller's budget the default limits still apply, counted for this one call.
  OpenBudget& counts = budget != nullptr ? *budget : own_budget;
  KOLVO_TRY(Statement query, db.prepare("SELECT id, parent_id, key, kind, integer_value, real_value, text_value FROM " +
                                        std::string(table) + " ORDER BY position, id"));
  NodeRows rows;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) break;
    // Charged before the row's values are read, so a table with too many rows stops at the limit
    // and not after it is all in memory.
    KOLVO_TRY_STATUS(counts.take_nodes(1));
    KOLVO_TRY(std::int64_t id, query.integer("id"));
    Node node;
    KOLVO_TRY(node.parent, query.optional_integer("parent_id"));
    KOLVO_TRY(node.kind, query.text("kind"));
    KOLVO_TRY(node.key, query.optional_text("key"));
    KOLVO_TRY(node.scalar, node_scalar(query, node.kind));
    // Only keys and texts are charged as bytes: key "note" with text "hello" costs 9. Numbers are
    // covered by the node count.
    std::size_t bytes = node.key ? node.key->size() : 0;
    if (node.scalar) {
      if (const auto* text = std::get_if<std::string>(&node.scalar->value)) bytes += text->size();
    }
    KOLVO_TRY_STATUS(counts.take_bytes(bytes));
    // A repeated id would make its node a child of several parents, and the
    // trees grow exponentially with each repetition.
    const std::optional<std::int64_t> parent = node.parent;
    if (!rows.nodes.emplace(id, std::move(node)).second) {
      return fail("the design's value trees hold node " + std::to_string(id) + " twice");
    }
    if (parent) {
      // Filed under the parent's id whether or not that row has been read, since position order
      // does not put parents first.
      rows.children[*parent].push_back(id);
    } else {
      rows.roots.push_back(id);
    }
  }
  // Has to wait for the last row, because any row may supply a missing link of a cycle.
  KOLVO_TRY_STATUS(check_no_cycle(rows));
  std::vector<std::pair<std::optional<std::string>, document::ValueTree>> trees;
  for (std::int64_t root : rows.roots) {
    KOLVO_TRY(document::ValueTree tree, build_value_tree(rows, root, 1));
    trees.emplace_back(rows.nodes.at(root).key, std::move(tree));
  }
  return trees;
}

Result<document::OrderedMap<document::ValueTree>> read_extras(Connection& db, OpenBudget* budget) {
  KOLVO_TRY(auto trees, read_node_trees(db, "extra_node", budget));
  document::OrderedMap<document::ValueTree> extras;
  for (auto& [key, tree] : trees) {
    // A null at the top level is left out, so it does not replace an earlier extra of the same
    // key; nulls deeper inside a tree stay.
    if (tree.is_null()) continue;
    extras.insert_or_assign(key.value_or(std::string()), std::move(tree));
  }
  return extras;
}

Result<std::vector<document::ValueTree>> read_unreadable(Connection& db, OpenBudget* budget) {
  KOLVO_TRY(auto trees, read_node_trees(db, "unreadable_node", budget));
  std::vector<document::ValueTree> unreadable;
  unreadable.reserve(trees.size());
  // Unlike the extras, these keep their null trees and their repeats, and the root keys are
  // dropped.
  for (auto& [key, tree] : trees) unreadable.push_back(std::move(tree));
  return unreadable;
}

}  // namespace kolvo::design::store
