// Evaluating one item's scope: 200 parameters and a let chain over them, each
// name read by later ones, so the memo and the parser carry the cost.

#include <benchmark/benchmark.h>

#include <string>

#include "definition/expr/definition_values.h"
#include "definition/expr/eval_scope.h"

namespace {

using namespace kolvo::definition;

constexpr int kParams = 200;

Definition nested_definition() {
  Definition d;
  d.stock_roles.insert_or_assign("main", StockRoleDef{"Main", {}});
  d.stock_roles.insert_or_assign("carcass", StockRoleDef{"Carcass", {"back"}});
  // d0 = P0 + t; d{i} = max(d{i-1}, P{i}) + if(P{i} > 50, fit.joint, web) * 2 - stock.carcass.t / 10
  d.let.insert_or_assign("d0", Scalar::text("P0 + t"));
  for (int i = 1; i < kParams; ++i) {
    const std::string p = "P" + std::to_string(i);
    d.let.insert_or_assign("d" + std::to_string(i),
                           Scalar::text("max(d" + std::to_string(i - 1) + ", " + p + ") + if(" + p +
                                        " > 50, fit.joint, web) * 2 - stock.carcass.t / 10"));
  }
  return d;
}

ValueMap item_values() {
  ValueMap values;
  for (int i = 0; i < kParams; ++i) values.insert_or_assign("P" + std::to_string(i), ExprValue::num(i * 0.5));
  values.insert_or_assign("T", ExprValue::num(6));
  values.insert_or_assign("TOOL", ExprValue::num(3.175));
  values.insert_or_assign("carcass:T", ExprValue::num(12));
  return values;
}

// A fresh scope per iteration: every let value is parsed and evaluated once.
void BM_ScopeResolvesNestedLets(benchmark::State& state) {
  const Definition d = nested_definition();
  const ValueMap values = item_values();
  const std::string last = "d" + std::to_string(kParams - 1);
  for (auto _ : state) {
    auto scope = EvalScope::create(d, values);
    auto v = scope->resolve(last);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ScopeResolvesNestedLets);

// One scope, every name asked again: the memo's cost alone.
void BM_ScopeAnswersFromMemo(benchmark::State& state) {
  const Definition d = nested_definition();
  auto scope = EvalScope::create(d, item_values());
  (void)scope->resolve("d" + std::to_string(kParams - 1));
  for (auto _ : state) {
    for (int i = 0; i < kParams; ++i) {
      auto v = scope->resolve("d" + std::to_string(i));
      benchmark::DoNotOptimize(v);
    }
  }
}
BENCHMARK(BM_ScopeAnswersFromMemo);

// Parsing and evaluating one typical definition text in a warmed scope.
void BM_EvalTypicalText(benchmark::State& state) {
  const Definition d = nested_definition();
  auto scope = EvalScope::create(d, item_values());
  (void)scope->resolve("d10");
  for (auto _ : state) {
    auto v = eval_text(*scope, "if(P3 == 1.5, max(0, d10 - 2 * web), P4) <= grip_width(d10) or P5 != 'cutout'");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_EvalTypicalText);

}  // namespace
