// A decal request from body text to the design's decal record: one table of
// bodies with the decal each gives or the sentence that refuses it, and the
// files a request may name (size limit to the byte, folders, FIFOs, devices,
// text that is not UTF-8).
#include "server/designs/decals/decal_request.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kolvo::server {
namespace decal_request_test {

// Body text through all three steps: the decal, or the first refusal's sentence.
struct Outcome {
  // Set when all three steps passed; refusal is then empty.
  std::optional<document::Decal> decal;
  std::string refusal;
};

// Chains the steps as add_decal does and keeps the message of the first that fails, so a table row
// can expect a decal or a sentence without knowing which step decides.
Outcome read_all(std::string_view body, bool allow_empty = false) {
  Result<nlohmann::ordered_json, ApiError> object = read_decal_body(body, allow_empty);
  if (!object) return {std::nullopt, object.error().message};
  EditResult<api_model::RawDecal> record = decal_record_from_json(*object);
  if (!record) return {std::nullopt, record.error().text()};
  EditResult<document::Decal> decal = decal_from_record(*record);
  if (!decal) return {std::nullopt, decal.error().text()};
  return {*decal, {}};
}

// The members without braces, so that a case can append its own after a comma. Width and height
// are included because a box of 0 mm is refused. Cases that leave out or alter one of these write
// their whole body.
const std::string kBase = R"("part":"lid","kind":"text","payload":"Hi","block":"logo","width":20,"height":10)";

// The decal that kBase must give, with x, y and quarter turns at 0; the two have to be changed
// together.
document::Decal base_decal() { return document::Decal::create("lid", "text", "Hi", 0, 0, 20, 10, 0, "logo"); }

TEST(DecalRequest, BodiesGiveTheirDecalOrTheirRefusal) {
  const Outcome plain = read_all("{" + kBase + "}");
  ASSERT_TRUE(plain.decal) << plain.refusal;
  EXPECT_EQ(*plain.decal, base_decal());
  EXPECT_TRUE(plain.decal->placement.is_blank());
  // The body names no QR member, so these two are the defaults.
  EXPECT_EQ(plain.decal->qr_level, "L");
  EXPECT_EQ(plain.decal->qr_encoding, "compact");

  // Bodies that give the plain decal with these changes.
  struct Same {
    std::string members;
    // Applied to a fresh base decal to give the expected one; an empty function means the members
    // must make no difference.
    std::function<void(document::Decal&)> change;
  };
  // The rows also pin what is kept as sent: quarter_turns of -1 and 7 are not folded into 0 to 3.
  // Nulls for face, fill_finish, font and x give the same decal as leaving them out, and an id
  // leaves no trace in the decal.
  const std::vector<Same> same = {
      {R"("x":12)", [](document::Decal& d) { d.x = 12; }},
      {R"("x":12.0)", [](document::Decal& d) { d.x = 12; }},
      {R"("quarter_turns":-1)", [](document::Decal& d) { d.quarter_turns = -1; }},
      {R"("quarter_turns":7)", [](document::Decal& d) { d.quarter_turns = 7; }},
      {R"("quarter_turns":1.0)", [](document::Decal& d) { d.quarter_turns = 1; }},
      {R"("face":"front","fill_finish":"inherit")", [](document::Decal&) {}},
      {R"("face":null,"fill_finish":null,"font":null,"x":null)", [](document::Decal&) {}},
      {R"("face":"back","fill_finish":"outline")",
       [](document::Decal& d) {
         d.face = document::Face::Back;
         d.fill_finish = document::FillFinish::Outline;
       }},
      {R"("qr_level":"Z","qr_encoding":"verbatim")",
       [](document::Decal& d) {
         // Neither value is checked against a list of names on this path, so both must arrive
         // unchanged.
         d.qr_level = "Z";
         d.qr_encoding = "verbatim";
       }},
      {R"("placement":"","anchor":"top_left","placement_margin":3,"offset_x":4)", [](document::Decal&) {}},
      {R"("placement":"Top_Left","anchor":"BOTTOM_CENTER","placement_margin":3,"offset_y":-2)",
       [](document::Decal& d) {
         // The values are spot, anchor, margin, offset_x and offset_y; the body has no offset_x,
         // hence the 0. Spot and anchor names match in any of the letter cases used here, while
         // the refusal rows show that face and fill_finish do not.
         d.placement = {document::PlacementSpot::TopLeft, document::Anchor::BottomCenter, 3, 0, -2};
       }},
      {R"("placement":"center_v","anchor":"")",
       [](document::Decal& d) { d.placement = {document::PlacementSpot::CenterV, document::Anchor::Center, 0, 0, 0}; }},
      {R"("placement":"center_v","anchor":null)",
       [](document::Decal& d) { d.placement = {document::PlacementSpot::CenterV, document::Anchor::Center, 0, 0, 0}; }},
      {R"("font":"Sans","id":"d1")", [](document::Decal& d) { d.font = "Sans"; }},
  };
  for (const Same& c : same) {
    SCOPED_TRACE(c.members);
    const Outcome outcome = read_all("{" + kBase + "," + c.members + "}");
    ASSERT_TRUE(outcome.decal) << outcome.refusal;
    // Built anew for each row, so one row's change cannot leak into the next.
    document::Decal expected = base_decal();
    c.change(expected);
    EXPECT_EQ(*outcome.decal, expected);
  }

  // Each body is paired with its refusal. A sentence that ends in a space is just the start of the
  // expected message; the others must match whole. 2147483648 is one more than a signed 32-bit
  // integer can hold. The row with an empty payload is refused for its block, which shows that an
  // empty payload counts as given.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "malformed JSON: "},
      {"  ", "malformed JSON: "},
      {"[1]", "the body must be a JSON object"},
      {"{" + kBase + R"(,"color":1,"size":2})",
       "not a decal field: color, size; a decal's fields go at the top level of the body"},
      {R"({"decal":{"part":"lid"}})", "not a decal field: decal; a decal's fields go at the top level of the body"},
      {R"({"payload":null,"payload_path":"logo.svg"})", "give the artwork as payload or payload_path, not both"},
      {R"({"payload_path":null})", "payload_path must name a file"},
      {R"({"payload_path":7})", "payload_path must name a file"},
      {R"({"payload_path":"  "})", "payload_path must name a file"},
      {"{" + kBase + R"(,"x":"12"})", "invalid decal: "},
      {"{" + kBase + R"(,"quarter_turns":1.5})", "invalid decal: "},
      {"{" + kBase + R"(,"quarter_turns":2147483648})", "invalid decal: "},
      {R"({"part":"lid","kind":"text","payload":"Hi","block":true})", "invalid decal: "},
      {"{" + kBase + R"(,"font":[]})", "invalid decal: "},
      {R"({"part":null,"kind":"text","payload":"Hi","block":"b"})", "a decal needs a part"},
      {R"({"part":"lid","payload":"Hi"})", "a decal needs a kind"},
      {R"({"part":"lid","kind":"qr","block":"b"})", "a decal needs a payload"},
      {R"({"part":"lid","kind":"qr","payload":""})", "a decal needs a block"},
      {"{" + kBase + R"(,"placement":"middle"})", "unknown decal placement: middle; "},
      {"{" + kBase + R"(,"placement":"center","anchor":"nowhere"})", "unknown decal anchor: nowhere; "},
      {"{" + kBase + R"(,"anchor":"nowhere"})",
       "unknown decal anchor: nowhere; anchor takes center, top_left, top_center, top_right, middle_left, middle_right, "
       "bottom_left, bottom_center, bottom_right"},
      {R"({"part":"lid","kind":"text","payload":"Hi","block":"logo"})", "a decal needs a width above 0 mm: "},
      {R"({"part":"lid","kind":"qr","payload":"Hi","block":"logo","width":5,"height":0})",
       "a decal needs a height above 0 mm: its art is fitted in a box of that width and height, and height is 0 mm"},
      {"{" + kBase + R"(,"face":"Back"})", "unknown decal face: Back (front or back)"},
      {"{" + kBase + R"(,"fill_finish":"Fill"})", "unknown decal fill_finish: Fill (inherit, fill, outline)"},
  };
  for (const auto& [body, refusal] : refused) {
    SCOPED_TRACE(body);
    const Outcome outcome = read_all(body);
    EXPECT_FALSE(outcome.decal);
    // back() needs a non-empty sentence, so no row may leave its refusal blank.
    if (refusal.back() == ' ') {
      // rfind from position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(outcome.refusal.rfind(refusal, 0), 0u) << outcome.refusal;
    } else {
      EXPECT_EQ(outcome.refusal, refusal);
    }
  }
  // An empty part passes here: the item build judges it.
  EXPECT_TRUE(read_all(R"({"part":"","kind":"text","payload":"Hi","block":"logo","width":1,"height":1})").decal);
  // A patch may be empty.
  EXPECT_EQ(read_decal_body(" \n", true).value(), nlohmann::ordered_json::object());
}

// Gives each test its own temporary folder, since the framework builds a new fixture object for
// every test.
class RequestFiles : public ::testing::Test {
 protected:
  // Returns the full path, so callers can pass it on and also look for it in messages.
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = folder_.file(name);
    test_support::write_whole_file(path, content);
    return path;
  }
  test_support::TempFolder folder_;
};

TEST_F(RequestFiles, ReadsUpToTheLimitAndRefusesWhatIsNotATextFile) {
  // Exactly 8388608 bytes, the largest size that is still read.
  const std::string limit = write("limit.svg", std::string(kRequestFileMaxBytes, 'a'));
  Result<std::string, ApiError> read = read_request_file("payload_path", limit);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->size(), kRequestFileMaxBytes);

  // One byte more, 8388609, must be refused with both numbers in the sentence.
  const std::string over = write("over.svg", std::string(kRequestFileMaxBytes + 1, 'a'));
  EXPECT_EQ(read_request_file("payload_path", over).error().message,
            "payload_path " + over + " is 8388609 bytes, over the 8388608-byte limit");

  // The body's own path: the file's text replaces it as the payload.
  const std::string logo = write("logo.svg", "<svg/>");
  Result<nlohmann::ordered_json, ApiError> body =
      read_decal_body(R"({"part":"lid","payload_path":")" + logo + R"("})", false);
  ASSERT_TRUE(body) << body.error().message;
  // Comparing the dumped text also checks the order of members and that payload_path itself is
  // gone.
  EXPECT_EQ(body->dump(), R"({"part":"lid","payload":"<svg/>"})");

  const std::string fifo = folder_.file("pipe");
  // An assertion, because the first row below needs the FIFO to exist.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // In UTF-8 the byte E9 opens a three-byte sequence, and here the text ends right after it, so
  // the file is readable but not valid text.
  const std::string broken = write("latin1.txt", "caf\xe9");
  const std::vector<std::pair<std::string, std::string>> refused = {
      {fifo, "not a regular file"},  // refused at once: nothing ever writes to it
      {"/dev/zero", "not a regular file"},
      {folder_.path(), "Is a directory"},
      {folder_.file("missing.svg"), "No such file or directory"},
      {broken, "stream did not contain valid UTF-8"},
  };
  for (const auto& [path, reason] : refused) {
    SCOPED_TRACE(path);
    // The label is not a decal member, which shows that the messages repeat whatever name the
    // caller passes. The paths are absolute and appear as given.
    EXPECT_EQ(read_request_file("param_files.ART", path).error().message,
              "cannot read param_files.ART " + path + ": " + reason);
  }
  EXPECT_EQ(read_request_file("param_files.ART", " \t").error().message, "param_files.ART must name a file");
}

TEST_F(RequestFiles, ARelativeNameIsTakenFromTheWorkingFolder) {
  write("art.svg", "<svg/>");
  // The working folder belongs to the whole process, so it is saved here and put back right after
  // the read. The assertions come later, so a failing one cannot leave other tests in the
  // temporary folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  Result<std::string, ApiError> read = read_request_file("payload_path", "./art.svg");
  std::filesystem::current_path(before);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, "<svg/>");
}

}  // namespace
}  // namespace kolvo::server
