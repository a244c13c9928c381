// The item card's record for the product with the most form fields in the
// catalog the whole route table serves, the item at its defaults on a design
// of two stocks: what the window builds on every selection of an item.
// Goal: well under a millisecond, so a click shows its card at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

#include "bench/route_bench_support.h"
#include "client/client.h"
#include "ui/app/edits/catalog_load.h"
#include "ui/bridge/cards.h"
#include "ui/core/card_choices.h"

namespace {

using namespace kolvo;

// The card of the largest form, or none when the catalog does not load.
std::optional<ui::SelectionCard::Item> largest_form_card() {
  bench::BenchFolder folder;
  Result<server::ServerParts> parts = bench::bench_parts(folder);
  if (!parts) return std::nullopt;
  Result<std::unique_ptr<server::Server>> served = bench::serve_whole_table(*parts, folder);
  if (!served) return std::nullopt;
  const client::Client client =
      client::Client::create("http://127.0.0.1:" + std::to_string((*served)->port()) + "/");
  client::ClientResult<ui::CatalogSnapshot> catalog = ui::load_catalog(client);
  if (!catalog || catalog->product_forms.empty()) return std::nullopt;
  const auto largest = std::ranges::max_element(
      catalog->product_forms, {}, [](const auto& entry) { return entry.second.size(); });

  ui::SelectionCard::Item card;
  card.item.id = client::ItemId("item-1");
  card.item.product = largest->first;
  card.item.quantity = 2;
  card.fields = largest->second;
  for (const client::FormFieldSpec& field : card.fields) card.item.params[field.key] = ui::form_field_json(field);
  card.item.readouts = {{"Parts", "9"}, {"Board area", "0.42 m²"}};
  if (const auto presets = catalog->size_presets.find(largest->first); presets != catalog->size_presets.end())
    card.presets = presets->second;
  card.stocks = {{"s1", "Birch 6 mm"}, {"s2", "Oak 4 mm"}};
  card.stock_values = {{"SHEET_W", 600.0}, {"SHEET_L", 400.0}, {"T", 6.0}};
  return card;
}

void BM_ItemCardOfTheLargestForm(benchmark::State& state) {
  static const std::optional<ui::SelectionCard::Item> card = largest_form_card();
  if (!card) {
    state.SkipWithError("the catalog did not load");
    return;
  }
  state.SetLabel(card->item.product + ", " + std::to_string(card->fields.size()) + " fields");
  for (auto _ : state) {
    ui::ItemPanel panel = ui::bridge::item_panel(*card);
    benchmark::DoNotOptimize(panel.fields.data());
  }
}
BENCHMARK(BM_ItemCardOfTheLargestForm)->Unit(benchmark::kMicrosecond);

}  // namespace
