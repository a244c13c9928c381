// The headless export's own records: the body it sends and the manifest it
// reads back, then the whole mode on a server hosted in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/export_mode/export_mode.h"

namespace kolvo::app {
namespace export_mode_test {

TEST(ExportRequestBody, DirFirstStepFlagAlwaysWritten) {
  EXPECT_EQ(export_request_body({"d.kolvo", "out", false}), R"({"dir":"out","include_step":false})");
  EXPECT_EQ(export_request_body({"d.kolvo", "/tmp/a \"b\"", true}), R"({"dir":"/tmp/a \"b\"","include_step":true})");
  // A folder name that is not UTF-8 is sent the lossy way, not refused.
  EXPECT_EQ(export_request_body({"d.kolvo", std::string("j\xff", 2), false}),
            "{\"dir\":\"j\xEF\xBF\xBD\",\"include_step\":false}");
}

TEST(ExportFilesPath, IdIsOneSegment) {
  EXPECT_EQ(export_files_path("d-1"), "/designs/d-1/export/files");
  EXPECT_EQ(export_files_path("a/b"), "/designs/a%2Fb/export/files");
  EXPECT_EQ(export_files_path("a b?"), "/designs/a%20b%3F/export/files");
}

TEST(ExportManifestReader, TableOfAnswers) {
  struct Case {
    const char* text;
    bool reads;
    std::vector<std::string> files;
    const char* failure;  // a part of the failure's text
  };
  const std::vector<Case> cases = {
      {R"({"dir":"/x","files":["a.svg","b/c.pdf"]})", true, {"a.svg", "b/c.pdf"}, ""},
      {R"({"files":null})", true, {}, ""},
      {R"({})", true, {}, ""},
      {R"({"dir":"/x","files":[],"warnings":["w"],"extra":{"a":[1,2]}})", true, {}, ""},
      {R"(["/x",["a"]])", true, {"a"}, ""},
      {R"(["/x"])", true, {}, ""},
      {R"([])", true, {}, ""},
      {R"({"dir":null,"files":[]})", false, {}, "expected a string"},
      {R"({"files":["a"],"files":["b"]})", false, {}, "duplicate field `files`"},
      {R"(["/x",[],3])", false, {}, "invalid length"},
      {R"({"files":[1]})", false, {}, "expected a string"},
      {R"("files")", false, {}, "struct ExportManifest"},
      {R"({"files":["a"]} x)", false, {}, "trailing"},
  };
  for (const Case& c : cases) {
    Result<ExportManifest> read = read_export_manifest(c.text);
    ASSERT_EQ(read.has_value(), c.reads) << c.text << (read ? "" : " " + read.error().message);
    if (read) {
      EXPECT_EQ(read->files, c.files) << c.text;
    } else {
      EXPECT_NE(read.error().message.find(c.failure), std::string::npos) << c.text << ": " << read.error().message;
    }
  }
}

}  // namespace export_mode_test
}  // namespace kolvo::app
