// A design's stocks: the stock set of a stock list, parameters in schema
// order, each item's stock parameters, the machine's values laid over every
// stock, and the machines derived from MACHINING.
#include "server/designs/stocks/design_stocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/settings/stock_settings.h"

namespace kolvo::server {
namespace design_stocks_test {

using List = mark_base::SettingValue::List;

// Keeps the iteration order, which is what the schema-order checks compare.
std::vector<std::string> keys_of(const document::ParamSet& params) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : params) keys.push_back(key);
  return keys;
}

// Looks the place up in the live schema, so a test need not fix the order of its entries. An
// unknown key marks the test as failed but still returns 0, so the caller runs on.
std::size_t schema_position(const std::string& key) {
  const document::SettingsSchema schema = document::settings_schema().value();
  for (std::size_t i = 0; i < schema.entries.size(); ++i)
    if (schema.entries[i].key() == key) return i;
  ADD_FAILURE() << key << " is not a stock setting";
  return 0;
}

TEST(DesignStocks, TheStockSetOrdersTheDefaultStockBySchema) {
  EXPECT_EQ(build_stock_set({}).error(), EditFailure::invalid("a design needs a stock"));

  // The default stock's keys mix two schema settings with two that are expected after them, AA and
  // ZZ_MINE, and ZZ_MINE is written first so that the order given cannot pass for the order
  // wanted.
  const std::vector<document::Stock> list = {
      {"stock-1", "birch", mark_base::Settings({{"ZZ_MINE", 1.0}, {"SHEET_W", 600.0}, {"MATERIAL", "birch"}, {"AA", 2.0}})},
      {"stock-7", "mdf", mark_base::Settings({{"T", 6.0}})},
      {"stock-3", "", mark_base::Settings()},
  };
  const EditResult<StockSet> set = build_stock_set(list);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->default_id, "stock-1");
  EXPECT_EQ(set->default_name, "birch");
  // Only the order of the two schema keys depends on the schema; AA before ZZ_MINE is byte order
  // and holds in both branches.
  const bool sheet_first = schema_position("SHEET_W") < schema_position("MATERIAL");
  const std::vector<std::string> expected =
      sheet_first ? std::vector<std::string>{"SHEET_W", "MATERIAL", "AA", "ZZ_MINE"}
                  : std::vector<std::string>{"MATERIAL", "SHEET_W", "AA", "ZZ_MINE"};
  EXPECT_EQ(keys_of(set->default_params), expected);
  ASSERT_EQ(set->others.size(), 2u);
  // The others keep their list order: stock-7 stays ahead of stock-3, which sorting by id would
  // swap.
  EXPECT_EQ(set->others[0].id, "stock-7");
  EXPECT_EQ(set->others[1].id, "stock-3");

  // Another stock by id comes ordered too; the default stock's is the set's own.
  const auto mdf = stock_params_by_name(*set, "stock-7");
  ASSERT_TRUE(mdf);
  EXPECT_EQ(keys_of(*mdf), std::vector<std::string>{"T"});
  EXPECT_EQ(stock_params_by_name(*set, "stock-1"), set->default_params);
  EXPECT_FALSE(stock_params_by_name(*set, "stock-9"));
  EXPECT_FALSE(stock_params_by_name(*set, "STOCK-7"));  // ids are bytes
}

TEST(DesignStocks, EachItemTakesItsNamedStockOrTheDefault) {
  DesignState state;
  // The thicknesses 18 and 3 tell which stock an item was given.
  state.stocks.default_params.insert_or_assign("T", 18.0);
  state.stocks.others.push_back({"stock-2", "", mark_base::Settings({{"T", 3.0}})});
  // The default id is not set in this state, so "stock-1" reads 18 either as the default's id or
  // through the fallback for an unknown one.
  const std::optional<std::string> named[] = {std::nullopt, "stock-2", "stock-9", "stock-1"};
  for (const auto& stock : named) {
    StoredItem item;
    item.body.stock = stock;
    state.items.push_back(item);
  }
  const std::vector<mark_base::Settings> params = item_stock_params(state);
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0].number("T", 0), 18.0);
  EXPECT_EQ(params[1].number("T", 0), 3.0);
  EXPECT_EQ(params[2].number("T", 0), 18.0);  // a stock the design lacks: the default stock
  EXPECT_EQ(params[3].number("T", 0), 18.0);
}

// Each row gives the machine's map, the stock's map and the exact result, so a key left over or
// added by mistake fails too. In the second row the machine's holes {20, 580} first replace the
// stock's {1, 2} and are then emptied, as no PIN_ALIGN is given. "The machine wins" expects no
// PIN_HOLES at all, because with pins on the key is not added, while "nothing over nothing"
// expects an empty one.
TEST(DesignStocks, MachineValuesOverEveryStock) {
  using M = mark_base::Settings::Map;
  const struct {
    const char* what;
    M machine, stock, result;
  } cases[] = {
      {"pins on", {{"PIN_ALIGN", "yes"}, {"PIN_HOLES", List{20.0, 580.0}}}, {{"T", 6.0}},
       {{"T", 6.0}, {"PIN_HOLES", List{20.0, 580.0}}}},
      {"no PIN_ALIGN empties the holes", {{"PIN_HOLES", List{20.0, 580.0}}}, {{"PIN_HOLES", List{1.0, 2.0}}},
       {{"PIN_HOLES", List{}}}},
      {"YES is not yes", {{"PIN_ALIGN", "YES"}, {"PIN_HOLES", List{20.0, 580.0}}}, {}, {{"PIN_HOLES", List{}}}},
      {"trailing blank is not yes", {{"PIN_ALIGN", "yes "}}, {{"PIN_HOLES", List{5.0, 6.0}}},
       {{"PIN_HOLES", List{}}}},
      {"a number is not yes", {{"PIN_ALIGN", 1.0}}, {}, {{"PIN_HOLES", List{}}}},
      {"the machine wins", {{"BED_X", 900.0}, {"PIN_ALIGN", "yes"}}, {{"BED_X", 600.0}, {"T", 6.0}},
       {{"BED_X", 900.0}, {"T", 6.0}}},
      {"the stock's own PIN_ALIGN goes", {{"PIN_ALIGN", "yes"}}, {{"PIN_ALIGN", "yes"}, {"PIN_HOLES", List{1.0, 9.0}}},
       {{"PIN_HOLES", List{1.0, 9.0}}}},
      {"nothing over nothing", {}, {}, {{"PIN_HOLES", List{}}}},
  };
  for (const auto& c : cases) {
    const mark_base::Settings stock(c.stock);
    // Compares the values only; the read-key record carried over from the stock is not checked
    // here.
    EXPECT_EQ(with_machine_params(mark_base::Settings(c.machine), stock).values(), c.result) << c.what;
    EXPECT_EQ(stock.values(), c.stock) << c.what;  // the stock handed in is left alone
  }
}

TEST(DesignStocks, TheRebuildsStockListCarriesTheMachineValuesInStockOrder) {
  StockSet set;
  set.default_id = "stock-9";
  set.default_name = "  birch  ";
  set.default_params.insert_or_assign("T", 18.0);
  // BED_X starts as 100 in the default stock, 200 in the second and absent in the third, so the
  // machine's 1200 has to replace a value twice and add one once.
  set.default_params.insert_or_assign("BED_X", 100.0);
  set.others = {{"stock-2", "mdf", mark_base::Settings({{"T", 3.0}, {"BED_X", 200.0}})},
                {"a-first", "", mark_base::Settings({{"T", 6.0}})}};
  int reads = 0;
  // The reader counts its calls through a reference to reads, which must outlive it.
  const SectionValuesReader machine = [&reads]() -> Result<mark_base::Settings> {
    ++reads;
    return mark_base::Settings({{"BED_X", 1200.0}});
  };
  const EditResult<std::vector<document::Stock>> stocks = rebuild_stock_list(set, machine);
  ASSERT_TRUE(stocks);
  ASSERT_EQ(stocks->size(), 3u);
  EXPECT_EQ(reads, 3);  // once per stock
  // "a-first" would sort to the front, so its last place shows that the list order is kept.
  const char* ids[] = {"stock-9", "stock-2", "a-first"};
  const double thickness[] = {18.0, 3.0, 6.0};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*stocks)[i].id, ids[i]);
    EXPECT_EQ((*stocks)[i].params.number("T", 0), thickness[i]);
    EXPECT_EQ((*stocks)[i].params.number("BED_X", 0), 1200.0);
    // The reader gives no PIN_ALIGN, so the key is put into each stock although none of them had
    // it.
    ASSERT_NE((*stocks)[i].params.find("PIN_HOLES"), nullptr);
  }
  // The blanks around the default stock's name are gone after make_stock.
  EXPECT_EQ((*stocks)[0].name, "birch");

  // Run while the default id is still good: the stock list is resolved before the reader is
  // called, so a blank id would fail first and hide the reader's sentence.
  const SectionValuesReader broken = []() -> Result<mark_base::Settings> {
    return fail("the settings file cannot be read: it is not TOML");
  };
  EXPECT_EQ(rebuild_stock_list(set, broken).error(),
            EditFailure::invalid("the settings file cannot be read: it is not TOML"));
  // From here the set is spoiled, so these checks come last. Both functions give the same error,
  // since rebuild_stock_list passes on the failure of resolve_stock_list.
  set.default_id = " ";
  EXPECT_EQ(rebuild_stock_list(set, machine).error(), EditFailure::invalid("a stock needs an id"));
  EXPECT_EQ(resolve_stock_list(set).error(), EditFailure::invalid("a stock needs an id"));
}

// The last two rows reach the same machines by different ways: the number 3 is replaced by
// "router_laser" in default_stock_machining, while "Laser" is a text and is handed on as it
// stands.
TEST(DesignStocks, MachiningDecidesTheEngraveAndCutMachines) {
  const struct {
    std::optional<document::ParamValue> machining;
    const char* engrave;
    const char* cut;
  } cases[] = {
      {std::nullopt, "laser", "router"}, {document::ParamValue("router_laser"), "laser", "router"},
      {document::ParamValue("router"), "router", "router"}, {document::ParamValue("laser"), "laser", "laser"},
      {document::ParamValue("Laser"), "laser", "router"}, {document::ParamValue(3.0), "laser", "router"},
  };
  for (const auto& c : cases) {
    DesignState state;
    // Router to engrave and laser to cut is a pair no row expects, so settings left unchanged
    // would fail every row.
    state.cam.engrave_machine = "router";  // whatever the settings hold for the two
    state.cam.cut_machine = "laser";
    state.cam.cut_tool = "cutter-3";
    // With no value the key stays out of the parameters, which tests the missing case rather than
    // an empty text.
    if (c.machining) state.stocks.default_params.insert_or_assign("MACHINING", *c.machining);
    const api_model::CamSettings cam = effective_cam_settings(state);
    EXPECT_EQ(cam.engrave_machine, c.engrave);
    EXPECT_EQ(cam.cut_machine, c.cut);
    // The tool is not derived from MACHINING and must come through untouched.
    EXPECT_EQ(cam.cut_tool, "cutter-3");
  }
}

}  // namespace
}  // namespace kolvo::server
