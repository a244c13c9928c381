// The tests' view of the CAM readers' sources: one input text reaches a
// record reader four ways, and a case table says per way what it gives.
//   text       the answer text itself, messages with their position
//   value      the text parsed by nlohmann's own DOM parser, read as a tree
//   buffered   the text read into a buffered value, then read from it
//   converted  nlohmann's tree turned into a buffered value
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/decode/cam_record.h"

namespace kolvo::cam_client::testing {

template <class R>
struct Sources {
  Result<R> text;
  Result<R> value;
  Result<R> buffered;
  Result<R> converted;
};

// "=" takes the expectation of the way before (buffered that of value,
// converted that of buffered); "" is the row's record; any other text is the
// whole failure message.
inline constexpr const char* kSame = "=";

template <class R>
struct Row {
  std::string input;
  std::optional<R> want;
  std::string text;
  std::string value;
  std::string buffered = kSame;
  std::string converted = kSame;
};

template <class R, class Readers>
Sources<R> read_sources(const std::string& input, const Readers& readers) {
  Sources<R> out{fail("not read"), fail("not read"), fail("not read"), fail("not read")};
  out.text = readers.text(input);
  JsonReader in = cam_text_reader(input);
  Result<BufferedValue> buffered = read_buffered(in);
  if (buffered) {
    if (Status end = in.finish(); !end)
      out.buffered = Unexpected<Error>{end.error()};
    else
      out.buffered = readers.buffered(*buffered);
  } else {
    out.buffered = Unexpected<Error>{buffered.error()};
  }
  const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(input, nullptr, false);
  if (tree.is_discarded()) {
    out.value = fail("nlohmann could not parse it");
    out.converted = fail("nlohmann could not parse it");
    return out;
  }
  out.value = readers.value(tree);
  Result<BufferedValue> converted = json_value_to_buffered(tree);
  if (converted)
    out.converted = readers.buffered(*converted);
  else
    out.converted = Unexpected<Error>{converted.error()};
  return out;
}

template <class R>
void expect_outcome(const char* way, const Result<R>& got, const std::string& expected, const std::optional<R>& want) {
  SCOPED_TRACE(way);
  if (expected.empty()) {
    ASSERT_TRUE(got) << got.error().message;
    ASSERT_TRUE(want.has_value()) << "the row gives no record";
    EXPECT_TRUE(*got == *want);
    return;
  }
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, expected);
}

template <class R, class Readers>
void check_rows(const std::vector<Row<R>>& rows, const Readers& readers) {
  for (const Row<R>& row : rows) {
    SCOPED_TRACE(row.input);
    const Sources<R> got = read_sources<R>(row.input, readers);
    const std::string buffered = row.buffered == kSame ? row.value : row.buffered;
    const std::string converted = row.converted == kSame ? buffered : row.converted;
    expect_outcome("text", got.text, row.text, row.want);
    expect_outcome("value", got.value, row.value, row.want);
    expect_outcome("buffered", got.buffered, buffered, row.want);
    expect_outcome("converted", got.converted, converted, row.want);
  }
}

// The readers of a record with a field table.
template <class R>
struct RecordReaders {
  const CamRecordSpec<R>& spec;
  Result<R> text(const std::string& input) const { return decode_cam_text(spec, input); }
  Result<R> value(const nlohmann::ordered_json& tree) const { return read_cam_value(spec, tree); }
  Result<R> buffered(BufferedValue& v) const { return read_cam_buffered(spec, v); }
};

template <class R>
void check_record_rows(const CamRecordSpec<R>& spec, const std::vector<Row<R>>& rows) {
  check_rows(rows, RecordReaders<R>{spec});
}

}  // namespace kolvo::cam_client::testing
