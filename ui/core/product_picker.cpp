/*
 * Turns the flat product and category lists into the pruned tree the picker shows for a query. The
 * query is lowered once, matching products are copied and sorted, and shelves are added for
 * categories the list lacks. An index of pointers into those lists then lets a recursive build
 * attach children and products without rescanning. Because the sort comes before the indexing,
 * products on every shelf stay in title order.
 */
#include "ui/core/product_picker.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/ascii.h"
#include "base/unicode.h"

namespace kolvo::ui {

namespace {

// The insertion sort the picker uses for short lists, and the stable merge
// sort for longer ones, give the same order; the cut-over only saves work.
constexpr std::size_t kInsertionSortLimit = 20;

// The full Unicode lower case, with the common all-ASCII text mapped
// directly (the same result, without the conversion to UTF-16 and back).
std::string lower_text(std::string_view text) {
  const bool ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? ascii_lower(text) : unicode::to_lower(text);
}

struct Titled {
  std::string key;
  client::ProductSummary product;
};

// Strictly less, so equal keys never count as out of order; both sorts rely on this to be stable.
bool title_before(const Titled& a, const Titled& b) { return a.key < b.key; }

// The shelves below each shelf and the products on each, both in their
// lists' order, found once per tree instead of once per node.
struct TreeIndex {
  // Keys and pointers refer into the lists given to index_tree, so those lists must outlive the
  // index and must not grow or be reordered while it is in use.
  std::map<std::string_view, std::vector<const client::CategoryView*>> children;
  std::map<std::string_view, std::vector<const client::ProductSummary*>> products;
};

TreeIndex index_tree(std::span<const client::CategoryView> categories,
                     std::span<const client::ProductSummary> products) {
  TreeIndex index;
  for (const client::CategoryView& category : categories) {
    if (category.parent) index.children[*category.parent].push_back(&category);
  }
  for (const client::ProductSummary& product : products) index.products[product.category].push_back(&product);
  return index;
}

// Works depth first and returns nothing for a shelf with no products and no surviving children, so
// emptiness travels upwards and whole empty branches vanish.
std::optional<CategoryNode> build_node(const client::CategoryView& category, const TreeIndex& index,
                                       std::vector<const client::CategoryView*>& path) {
  path.push_back(&category);
  CategoryNode node;
  if (const auto below = index.children.find(category.id); below != index.children.end()) {
    for (const client::CategoryView* child : below->second) {
      const bool repeats =
          std::ranges::any_of(path, [&](const client::CategoryView* seen) { return seen->id == child->id; });
      // The path holds the shelves from the starting one down to this one. If a has parent b and b
      // has parent a, building a adds b, then skips a beneath it.
      if (repeats) continue;
      if (std::optional<CategoryNode> built = build_node(*child, index, path)) {
        node.children.push_back(std::move(*built));
      }
    }
  }
  // Popped before any return, so siblings and the next top-level shelf see only their own
  // ancestors.
  path.pop_back();
  if (const auto on = index.products.find(category.id); on != index.products.end()) {
    node.products.reserve(on->second.size());
    for (const client::ProductSummary* product : on->second) node.products.push_back(*product);
  }
  if (node.products.empty() && node.children.empty()) return std::nullopt;
  node.id = category.id;
  node.label = category.label;
  node.parent = category.parent;
  return node;
}

}  // namespace

bool product_matches_query(const client::ProductSummary& product, std::string_view lowered_query) {
  // Expects text already lowered by the caller. Spaces are not trimmed, so they must occur in the
  // title or id like other characters.
  if (lowered_query.empty()) return true;
  if (lower_text(product.title).find(lowered_query) != std::string::npos) return true;
  return lower_text(product.id).find(lowered_query) != std::string::npos;
}

std::vector<client::ProductSummary> filter_products_by_query(std::span<const client::ProductSummary> products,
                                                             std::string_view lowered_query) {
  std::vector<client::ProductSummary> matching;
  for (const client::ProductSummary& product : products) {
    if (product_matches_query(product, lowered_query)) matching.push_back(product);
  }
  return matching;
}

void sort_products_by_title(std::vector<client::ProductSummary>& products) {
  // Each title is lower-cased once, not once per comparison.
  std::vector<Titled> titled;
  titled.reserve(products.size());
  for (client::ProductSummary& product : products) {
    // Members in a braced list are initialised left to right, so the key is made from the title
    // before the product is moved away.
    titled.push_back({lower_text(product.title), std::move(product)});
  }
  if (titled.size() <= kInsertionSortLimit) {
    for (std::size_t i = 1; i < titled.size(); ++i) {
      // Each product sinks past strictly greater keys only and stops at an equal one, which keeps
      // ties in their earlier order.
      for (std::size_t j = i; j > 0 && title_before(titled[j], titled[j - 1]); --j) {
        std::swap(titled[j], titled[j - 1]);
      }
    }
  } else {
    std::ranges::stable_sort(titled, title_before);
  }
  // The slots were emptied by the moves above; each is refilled in sorted order.
  for (std::size_t i = 0; i < titled.size(); ++i) products[i] = std::move(titled[i].product);
}

std::optional<CategoryNode> build_category_node(const client::CategoryView& category,
                                                std::span<const client::CategoryView> categories,
                                                std::span<const client::ProductSummary> ordered_products) {
  const TreeIndex index = index_tree(categories, ordered_products);
  std::vector<const client::CategoryView*> path;
  return build_node(category, index, path);
}

std::vector<CategoryNode> picker_tree(std::span<const client::ProductSummary> products,
                                      std::span<const client::CategoryView> categories, std::string_view query) {
  const std::string lowered = lower_text(query);
  std::vector<client::ProductSummary> matching = filter_products_by_query(products, lowered);
  sort_products_by_title(matching);

  std::vector<client::CategoryView> shelves(categories.begin(), categories.end());
  std::set<std::string, std::less<>> known;
  for (const client::CategoryView& shelf : shelves) known.insert(shelf.id);
  for (const client::ProductSummary& product : matching) {
    // The insertion succeeds only for the first product of an unlisted category, so two products
    // in x add one shelf, placed after the listed ones.
    if (known.insert(product.category).second) {
      shelves.push_back({product.category, product.category_label, std::nullopt});
    }
  }

  // Indexed only once the shelves are complete, since a later push_back could move them and leave
  // the pointers dangling.
  const TreeIndex index = index_tree(shelves, matching);
  std::vector<CategoryNode> tree;
  std::vector<const client::CategoryView*> path;
  for (const client::CategoryView& shelf : shelves) {
    // A shelf whose parent the list lacks is shown at the top rather than
    // hiding its products.
    if (shelf.parent && known.contains(*shelf.parent)) continue;
    if (std::optional<CategoryNode> node = build_node(shelf, index, path)) {
      tree.push_back(std::move(*node));
    }
  }
  return tree;
}

}  // namespace kolvo::ui
