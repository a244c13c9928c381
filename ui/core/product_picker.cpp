#include "ui/core/product_picker.h"

#include <algorithm>
#include <set>

#include "base/unicode.h"

namespace kolvo::ui {

namespace {

// The insertion sort the picker uses for short lists, and the stable merge
// sort for longer ones, give the same order; the cut-over only saves work.
constexpr std::size_t kInsertionSortLimit = 20;

struct Titled {
  std::string key;
  client::ProductSummary product;
};

bool title_before(const Titled& a, const Titled& b) { return a.key < b.key; }

std::optional<CategoryNode> build_node(const client::CategoryView& category,
                                       std::span<const client::CategoryView> categories,
                                       std::span<const client::ProductSummary> products,
                                       std::vector<const client::CategoryView*>& path) {
  path.push_back(&category);
  CategoryNode node;
  for (const client::CategoryView& child : categories) {
    if (child.parent != category.id) continue;
    const bool repeats = std::ranges::any_of(
        path, [&](const client::CategoryView* seen) { return seen->id == child.id; });
    if (repeats) continue;
    if (std::optional<CategoryNode> built = build_node(child, categories, products, path)) {
      node.children.push_back(std::move(*built));
    }
  }
  path.pop_back();
  for (const client::ProductSummary& product : products) {
    if (product.category == category.id) node.products.push_back(product);
  }
  if (node.products.empty() && node.children.empty()) return std::nullopt;
  node.id = category.id;
  node.label = category.label;
  node.parent = category.parent;
  return node;
}

}  // namespace

bool product_matches_query(const client::ProductSummary& product, std::string_view lowered_query) {
  if (lowered_query.empty()) return true;
  if (unicode::to_lower(product.title).find(lowered_query) != std::string::npos) return true;
  return unicode::to_lower(product.id).find(lowered_query) != std::string::npos;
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
    titled.push_back({unicode::to_lower(product.title), std::move(product)});
  }
  if (titled.size() <= kInsertionSortLimit) {
    for (std::size_t i = 1; i < titled.size(); ++i) {
      for (std::size_t j = i; j > 0 && title_before(titled[j], titled[j - 1]); --j) {
        std::swap(titled[j], titled[j - 1]);
      }
    }
  } else {
    std::ranges::stable_sort(titled, title_before);
  }
  for (std::size_t i = 0; i < titled.size(); ++i) products[i] = std::move(titled[i].product);
}

std::optional<CategoryNode> build_category_node(const client::CategoryView& category,
                                                std::span<const client::CategoryView> categories,
                                                std::span<const client::ProductSummary> ordered_products) {
  std::vector<const client::CategoryView*> path;
  return build_node(category, categories, ordered_products, path);
}

std::vector<CategoryNode> picker_tree(std::span<const client::ProductSummary> products,
                                      std::span<const client::CategoryView> categories, std::string_view query) {
  const std::string lowered = unicode::to_lower(query);
  std::vector<client::ProductSummary> matching = filter_products_by_query(products, lowered);
  sort_products_by_title(matching);

  std::vector<client::CategoryView> shelves(categories.begin(), categories.end());
  std::set<std::string, std::less<>> known;
  for (const client::CategoryView& shelf : shelves) known.insert(shelf.id);
  for (const client::ProductSummary& product : matching) {
    if (known.insert(product.category).second) {
      shelves.push_back({product.category, product.category_label, std::nullopt});
    }
  }

  std::vector<CategoryNode> tree;
  for (const client::CategoryView& shelf : shelves) {
    // A shelf whose parent the list lacks is shown at the top rather than
    // hiding its products.
    if (shelf.parent && known.contains(*shelf.parent)) continue;
    if (std::optional<CategoryNode> node = build_category_node(shelf, shelves, matching)) {
      tree.push_back(std::move(*node));
    }
  }
  return tree;
}

}  // namespace kolvo::ui
