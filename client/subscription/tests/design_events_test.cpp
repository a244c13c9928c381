// The event decoders over values as the WebSocket client hands them: each
// case is a frame's text, the event it yields (or none) and whether the
// drop is logged.
#include "client/subscription/design_events.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "tests/support/captured_log.h"

namespace kolvo::client {
namespace design_events_test {

using nlohmann::ordered_json;

// to_chars gives the shortest text that reads back as the same double, so 0.5 prints as "0.5" and
// 1.0 as "1". The expected strings rely on this; std::to_string would print 0.500000. The longest
// such text fits well within 32 characters.
std::string num(double value) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// One line in the order parts, pieces, fits or no, unplaced, then the two lists in brackets; a
// default report gives "0,0,no,0,[],[]".
std::string dump(const SizingReport& s) {
  std::string out = std::to_string(s.parts) + "," + std::to_string(s.pieces) + "," + (s.fits ? "fits" : "no") + "," +
                    std::to_string(s.unplaced) + ",[";
  for (std::size_t i = 0; i < s.back_boards.size(); ++i) out += (i ? "," : "") + std::to_string(s.back_boards[i]);
  out += "],[";
  for (std::size_t i = 0; i < s.board_use.size(); ++i) out += (i ? "," : "") + num(s.board_use[i]);
  return out + "]";
}

// The first word comes from the variant's alternative and the text after it from the record's own
// `type`, so a frame decoded into the wrong record shows up as a mismatch. After two failed get_if
// calls only DesignClosed is left, so std::get cannot throw for an event that holds a value.
std::string dump(const DesignStreamEvent& event) {
  if (const auto* u = std::get_if<DesignUpdated>(&event))
    return "updated " + u->type + "|" + u->id + "|" + std::to_string(u->revision) + "|" + dump(u->sheet_summary);
  if (const auto* p = std::get_if<DesignProgress>(&event))
    return "progress " + p->type + "|" + p->id + "|" + p->stage + "|" + std::to_string(p->done) + "/" +
           std::to_string(p->total);
  const auto& c = std::get<DesignClosed>(event);
  return "closed " + c.type + "|" + c.id;
}

// "-" marks an absent id, which keeps it apart from an empty one that would print nothing after
// the bar.
std::string dump(const CurrentDesignChanged& event) { return "current " + event.type + "|" + event.id.value_or("-"); }

// An empty `event` stands for two outcomes, and `logged` tells them apart: false is a silent drop,
// true a drop with a record.
struct Case {
  std::string frame;
  std::string event;  // "" for none
  bool logged = false;
};

// Works for both decoders because `dump` is overloaded on what their optionals hold.
template <class Decode>
void check(const std::vector<Case>& cases, Decode decode) {
  for (const Case& c : cases) {
    // Made anew for each case and before the decode, so the lines counted belong to this frame.
    // The debug level matters, as the drop record is written at debug.
    test_support::CapturedLog log(log::LevelFilter::debug);
    auto event = decode(ordered_json::parse(c.frame));
    EXPECT_EQ(event ? dump(*event) : "", c.event) << c.frame;
    const std::vector<std::string> lines = log.lines();
    std::size_t drops = 0;
    // Level, target and message must all be on the same line for it to count as a drop.
    for (const std::string& line : lines)
      if (line.find("DEBUG") != std::string::npos && line.find("kolvo_client::subscription") != std::string::npos &&
          line.find("dropping an undecodable event frame: ") != std::string::npos)
        ++drops;
    EXPECT_EQ(drops, c.logged ? 1u : 0u) << c.frame;
    // Fails on log lines other than the drop record, so a frame that decodes must log nothing at
    // all.
    EXPECT_EQ(lines.size(), drops) << c.frame;
  }
}

// Type, empty id, revision 0, then the default summary. Cases with null members expect the same
// text, which shows that null and missing are equal there.
const std::string kEmptyUpdate = "updated design-updated||0|0,0,no,0,[],[]";

// The number cases sit at the edges: 2147483648 is one past the 32-bit maximum, while 3.0 and 1e2
// are whole in value but floats to the parser. The array summaries try four, six and seven
// elements against six names, so a short one is filled up with defaults and a long one refused.
// The last case puts unknown members at both levels and "id" after them, to show that skipping
// does not stop the walk.
TEST(DecodeDesignEvent, UpdatedFrames) {
  check(
      {
          {R"({"type":"design-updated"})", kEmptyUpdate},
          {R"({"type":"design-updated","sheet_summary":null,"revision":null})", kEmptyUpdate},
          {R"({"type":"design-updated","id":"d1","revision":12,"sheet_summary":{"parts":3,"pieces":7,"fits":true,
              "unplaced":0,"back_boards":[2],"board_use":[0.5,1]}})",
           "updated design-updated|d1|12|3,7,fits,0,[2],[0.5,1]"},
          {R"({"type":"design-updated","revision":-4})", "updated design-updated||-4|0,0,no,0,[],[]"},
          {R"({"type":"design-updated","revision":2147483648})", "", true},
          {R"({"type":"design-updated","revision":3.0})", "", true},
          {R"({"type":"design-updated","revision":1e2})", "", true},
          {R"({"type":"design-updated","revision":"3"})", "", true},
          {R"({"type":"design-updated","id":null})", "", true},
          {R"({"type":"design-updated","sheet_summary":{"fits":1}})", "", true},
          {R"({"type":"design-updated","sheet_summary":{"fits":null,"back_boards":null,"board_use":null}})",
           kEmptyUpdate},
          {R"({"type":"design-updated","sheet_summary":{"back_boards":[1,null]}})", "", true},
          {R"({"type":"design-updated","sheet_summary":{"back_boards":[1.5]}})", "", true},
          {R"({"type":"design-updated","sheet_summary":{"board_use":[null]}})", "", true},
          {R"({"type":"design-updated","sheet_summary":{"board_use":[1,"x"]}})", "", true},
          {R"({"type":"design-updated","sheet_summary":{"board_use":{}}})", "", true},
          {R"({"type":"design-updated","sheet_summary":[4,9,true,2]})", "updated design-updated||0|4,9,fits,2,[],[]"},
          {R"({"type":"design-updated","sheet_summary":[1,1,true,0,[1],[0.25]]})",
           "updated design-updated||0|1,1,fits,0,[1],[0.25]"},
          {R"({"type":"design-updated","sheet_summary":[1,1,true,0,[],[],7]})", "", true},
          {R"({"type":"design-updated","sheet_summary":"full"})", "", true},
          {R"({"type":"design-updated","sheet_summary":{"parts":1,"extra":{"a":[1]}},"more":[{"x":{}}],"id":"d"})",
           "updated design-updated|d|0|1,0,no,0,[],[]"},
      },
      decode_design_event);
}

// Kinds are checked but meanings are not: an unlisted stage such as "polishing" passes, and so
// does done -1 with total 0. The type cases need an exact match, so a change of letter case is a
// silent drop, as are values that are not objects.
TEST(DecodeDesignEvent, ProgressClosedAndNoEvents) {
  check(
      {
          {R"({"type":"design-progress","id":"d","stage":"nest","done":2,"total":5})",
           "progress design-progress|d|nest|2/5"},
          {R"({"type":"design-progress","stage":"polishing","done":-1})", "progress design-progress||polishing|-1/0"},
          {R"({"type":"design-progress","stage":null})", "", true},
          {R"({"type":"design-progress","total":2.5})", "", true},
          {R"({"type":"design-closed","id":"d"})", "closed design-closed|d"},
          {R"({"type":"design-closed"})", "closed design-closed|"},
          {R"({"type":"design-closed","id":null})", "", true},
          {R"({"type":"design-closed","id":5})", "", true},
          // Not events of this stream: dropped without a record.
          {R"({"type":"Design-Updated"})", ""},
          {R"({"type":""})", ""},
          {R"({"type":7})", ""},
          {R"({"type":null})", ""},
          {R"({"id":"d"})", ""},
          {R"({"type":"current-design-changed","id":"d"})", ""},
          {R"(["design-updated"])", ""},
          {R"("design-updated")", ""},
          {"3", ""},
          {"true", ""},
          {"null", ""},
      },
      decode_design_event);
}

// Null and missing ids both give "-", whereas a null id in design-closed is a logged drop. A
// number as id is still an error, and design-updated is silent because it belongs to the other
// stream.
TEST(DecodeGlobalEvent, CurrentDesignChanged) {
  check(
      {
          {R"({"type":"current-design-changed","id":"d2"})", "current current-design-changed|d2"},
          {R"({"type":"current-design-changed","id":null})", "current current-design-changed|-"},
          {R"({"type":"current-design-changed"})", "current current-design-changed|-"},
          {R"({"type":"current-design-changed","id":3})", "", true},
          {R"({"type":"current-design-changed","id":"d","x":[1,{}]})", "current current-design-changed|d"},
          {R"({"type":"design-updated","id":"d"})", ""},
          {R"({"type":"CURRENT-DESIGN-CHANGED"})", ""},
          {"[]", ""},
      },
      decode_global_event);
}

}  // namespace design_events_test
}  // namespace kolvo::client
