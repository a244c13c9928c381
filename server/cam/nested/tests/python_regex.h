// A second regular-expression engine for the tests: Python's `re` (bytes
// patterns, so `\b` and `\d` are ASCII as under PCRE2 without UCP) run over a
// list of cases that the test computed with PCRE2. Each case is
// {"pattern", "text", "mode", "want"}: mode "all" wants the list of matches
// ([whole, group 1, …], null for a group that took no part) of a search
// through the whole text; mode "start" wants whether the pattern matches at
// the start of the text. The answer is Python's report of every
// disagreement, empty when both engines agree.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace kolvo::server::testing {

inline std::string python_disagreements(const nlohmann::ordered_json& cases) {
  // A folder of the call's own: ctest runs tests in parallel processes, and
  // other users' runs share the temporary folder.
  const test_support::TempFolder scratch;
  const std::string data = scratch.file("regex_cases.json");
  const std::string script = scratch.file("regex_cases.py");
  std::ofstream(data) << cases.dump();
  std::ofstream(script) << R"py(import json, re, sys
cases = json.load(open(sys.argv[1], encoding="utf-8"))
bad = 0
for c in cases:
    p = re.compile(c["pattern"].encode("utf-8"))
    t = c["text"].encode("utf-8")
    if c["mode"] == "all":
        got = [[m.group(0).decode("utf-8")] + [None if g is None else g.decode("utf-8") for g in m.groups()]
               for m in p.finditer(t)]
    else:
        got = p.match(t) is not None
    if got != c["want"]:
        bad += 1
        print("pattern %r text %r: python %r, pcre2 %r" % (c["pattern"], c["text"], got, c["want"]))
print("checked %d" % len(cases), file=sys.stderr)
)py";
  const test_support::CommandRun run = test_support::run_command(
      "python3 " + test_support::shell_quoted(script) + " " + test_support::shell_quoted(data) + " 2>/dev/null");
  if (run.status != 0) return "python3 failed (" + std::to_string(run.status) + "): " + run.output;
  return run.output;
}

}  // namespace kolvo::server::testing
