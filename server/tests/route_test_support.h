// Helpers shared by the route tests: whole-file writes (reads are the shared
// reader of every test, named here too), an outside command's run (xmllint,
// rsvg-convert, pngcheck), and the independent readers (python3's tomllib,
// python3-jsonschema) run on files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/tests/test_server.h"
#include "tests/support/run_command.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"

namespace kolvo::server::testing {

using test_support::read_whole_file;

using test_support::write_whole_file;

using test_support::CommandRun;
using test_support::run_command;
using test_support::shell_quoted;

// The TOML file as python3's tomllib reads it, written back as JSON; null
// with a test failure when it does not read.
inline nlohmann::ordered_json toml_as_json(const std::string& path) {
  const CommandRun run = run_command(
      "/usr/bin/python3 -c 'import sys, json, tomllib; print(json.dumps(tomllib.load(open(sys.argv[1], \"rb\"))))' " +
      shell_quoted(path) + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  return nlohmann::ordered_json::parse(run.output, nullptr, false);
}

// Each pair (schema text, values text or none) checked by python3-jsonschema:
// the schema must be a valid JSON Schema and the values must validate.
inline void expect_valid_json_schemas(const std::string& folder,
                                      const std::vector<std::pair<std::string, std::optional<std::string>>>& checks) {
  std::string arguments;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const std::string schema = folder + "/schema-" + std::to_string(i) + ".json";
    write_whole_file(schema, checks[i].first);
    std::string argument = schema;
    if (checks[i].second) {
      const std::string values = folder + "/values-" + std::to_string(i) + ".json";
      write_whole_file(values, *checks[i].second);
      argument += "=" + values;
    }
    arguments += " " + shell_quoted(argument);
  }
  const CommandRun run = run_command(
      "/usr/bin/python3 " + shell_quoted(std::string(KOLVO_SOURCE_DIR) + "/server/tests/check_json_schemas.py") +
      arguments + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(std::to_string(checks.size()) + " checked, 0 problems"), std::string::npos) << run.output;
}

}  // namespace kolvo::server::testing
