// The library's records, seed and events, and its replica against the
// stand-in: machines read from text and from value trees alike, upserts and
// deletes, the seed's four answers, events in order with their versions, a
// reseed after a cut socket, listeners, and closing with the threads gone.
#include "cam_client/library/replica.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cam_client/tests/stand_in_fixture.h"
#include "service/deferred_join.h"
#include "tests/support/captured_log.h"

namespace kolvo::cam_client {
namespace library_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::eventually;
using testing::start_stand_in;

Result<MachineDto> machine_from_text(const std::string& text) {
  // The record is read straight from the text, without a value tree in between. finish() has to
  // succeed as well, so a good record alone is not enough.
  JsonReader in = cam_text_reader(text);
  KOLVO_TRY(MachineDto machine, decode_machine_text(in));
  KOLVO_TRY_STATUS(in.finish());
  return machine;
}

// Runs each text through both machine decoders, the one on raw text and the one on a parsed tree.
// They must agree on whether it reads and, when it does, on the whole record, so a rule changed in
// one decoder alone fails here.
TEST(MachineRecord, BothSourcesReadAlike) {
  struct Case {
    const char* text;
    const char* error;  // a part of the value tree's message; "" reads
  };
  // The number cases sit on the edges of their types: 2147483648 is one past the largest i32, and
  // 255 and 256 lie on either side of the u8 limit. The null cases separate members that may be
  // null, such as gcode_dialect, from those that may not, such as manufacturer. The bracketed
  // cases give a record as an array, its members taken by position.
  const Case cases[] = {
      {"{}", ""},
      {R"({"id":"m1","name":"R","extra":{"deep":[1,{"x":null}]}})", ""},
      {R"({"min_rpm":200,"max_feed_rate":5000})", ""},
      {R"({"max_rpm":2147483648})", "expected i32"},
      {R"({"min_rpm":200.0})", "expected i32"},
      {R"({"min_rpm":"200"})", "expected i32"},
      {R"({"output_decimals":255})", ""},
      {R"({"output_decimals":256})", "expected u8"},
      {R"({"output_decimals":-1})", "expected u8"},
      {R"({"output_decimals":null,"gcode_dialect":null,"tool_table":null,"collet":null,"mist_coolant":null})", ""},
      {R"({"manufacturer":null})", "expected a string"},
      {R"({"enabled":1})", "expected a boolean"},
      {R"({"meta":null})", "expected struct LibraryMeta"},
      {R"({"pin_row":null})", "expected struct PinRowDto"},
      {R"({"work_area":null})", "expected struct Vec3"},
      {R"({"pin_row":[[1,2],3.5]})", ""},
      {R"({"pin_row":{"holes":[12.5]}})", "expected i32"},
      {R"({"pin_row":{"holes":[null]}})", "expected i32"},
      {R"({"pin_row":{"holes":[],"unknown":{"a":1}}})", ""},
      {R"({"mist_coolant":{"on_command":null}})", "expected a string"},
      {R"({"tool_table":{"pockets":8}})", ""},
      {R"({"tool_table":{"tools":null}})", "expected a sequence"},
      {R"({"tool_table":{"tools":[{"pocket":1},{"pocket":1,"tool_id":"t"}]}})", ""},
      {R"({"tool_table":{"tools":[7]}})", "expected struct ToolPocketDto"},
      {R"({"collet":[3.175,8]})", ""},
      {R"({"collet":[1,2,3]})", "fewer elements in array"},
      {R"(["m1","Router"])", ""},
      {"null", "expected struct MachineDto"},
      {"7", "expected struct MachineDto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<MachineDto> text = machine_from_text(c.text);
    Result<MachineDto> value = decode_machine(json::parse(c.text));
    // When the two disagree, the message shown is the error of the decoder that failed: if the
    // text read, the tree did not, and the other way round.
    ASSERT_EQ(text.has_value(), value.has_value()) << (text ? value.error().message : text.error().message);
    if (*c.error == '\0') {
      ASSERT_TRUE(value) << value.error().message;
      EXPECT_EQ(*text, *value);
    } else {
      ASSERT_FALSE(value);
      EXPECT_NE(value.error().message.find(c.error), std::string::npos) << value.error().message;
      // The text error is checked only for its position. The wording in the table is looked for in
      // the tree's message, which comes from a value that no longer knows its lines.
      EXPECT_NE(text.error().message.find(" at line "), std::string::npos) << text.error().message;
    }
  }
  // A repeated key: only answer text can hold one (a value tree, and an event
  // frame as the stream reads it, cannot).
  for (const char* text : {R"({"id":"a","id":"a"})", R"({"gcode_dialect":null,"gcode_dialect":"grbl"})",
                           R"({"pin_row":{"fit":1,"fit":1}})"}) {
    // In the second text the first gcode_dialect is null. A reader that took a null member for one
    // not yet seen would let the repeat pass, so this case holds it to counting keys and not
    // values.
    Result<MachineDto> repeated = machine_from_text(text);
    ASSERT_FALSE(repeated) << text;
    EXPECT_NE(repeated.error().message.find("duplicate field `"), std::string::npos) << repeated.error().message;
  }
  // The array form fills pin_row by position: [1,2] goes to holes and 3.5 to row_y, while edge,
  // not given, stays unset. The integer 5000 must also read as the floating-point feed rate
  // 5000.0.
  MachineDto pins = *decode_machine(json::parse(R"({"pin_row":[[1,2],3.5],"max_feed_rate":5000})"));
  EXPECT_EQ(pins.pin_row.holes, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(pins.pin_row.row_y, 3.5);
  EXPECT_FALSE(pins.pin_row.edge);
  EXPECT_EQ(pins.max_feed_rate, 5000.0);
  // An empty list is a value of its own: holes is present and has no elements, which differs from
  // holes being absent.
  MachineDto empty_holes = *decode_machine(json::parse(R"({"pin_row":{"holes":[]}})"));
  ASSERT_TRUE(empty_holes.pin_row.holes);
  EXPECT_TRUE(empty_holes.pin_row.holes->empty());
  // Ties the decoder's defaults to the struct's own: an empty object must give the same record as
  // a default-constructed MachineDto.
  EXPECT_EQ(*decode_machine(json::parse("{}")), MachineDto{});
}

TEST(LibraryEvents, UpsertsReplaceOrAppendDeletesRemoveEvery) {
  LibrarySnapshot library;
  auto tool = [](const char* id, const char* kind) { return json{{"tool", {{"id", id}, {"kind", kind}}}}; };
  ASSERT_TRUE(apply_library_event("tool", "created", tool("t1", "end_mill"), library));
  ASSERT_TRUE(apply_library_event("tool", "created", tool("t2", "v_bit"), library));
  // t1 is already in the list, so the upsert replaces it where it stands: the size stays 2 and
  // index 0 now holds "ball". The returned event carries the new record as its entry.
  CamResult<LibraryEvent> again = apply_library_event("tool", "changed", tool("t1", "ball"), library);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, "t1");
  ASSERT_TRUE(again->entry);
  EXPECT_EQ(std::get<ToolDto>(*again->entry).kind, "ball");
  ASSERT_EQ(library.tools.size(), 2u);
  EXPECT_EQ(library.tools[0].kind, "ball");

  // Two materials share the id "m", at index 0 and 2, to show that an upsert and a delete treat
  // duplicates differently.
  library.materials = {MaterialDto{"m", "A", {}, {}}, MaterialDto{"x", "B", {}, {}}, MaterialDto{"m", "C", {}, {}}};
  // Only the exact action "deleted" deletes; "Deleted-not" goes the way of an upsert. That
  // replaces the first match alone, so index 0 becomes "D" and index 2 keeps "C".
  ASSERT_TRUE(apply_library_event("material", "Deleted-not", json{{"material", {{"id", "m"}, {"name", "D"}}}}, library));
  EXPECT_EQ(library.materials[0].name, "D");
  EXPECT_EQ(library.materials[2].name, "C");
  // The delete takes out both entries with the id "m", so of three materials only "x" is left. A
  // deletion has no record to hand on, hence the empty entry.
  CamResult<LibraryEvent> gone = apply_library_event("material", "deleted", json{{"material_id", "m"}}, library);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->entry);
  ASSERT_EQ(library.materials.size(), 1u);

  library.machines.push_back(MachineDto{});
  library.machines.back().id = "7";
  // The payload holds the number 7 and the machine's id is the text "7". The id is compared as
  // text, so they match.
  CamResult<LibraryEvent> numeric = apply_library_event("machine", "deleted", json{{"machine_id", 7}}, library);
  ASSERT_TRUE(numeric);
  EXPECT_EQ(numeric->id, "7");
  EXPECT_TRUE(library.machines.empty());

  // A tool given as an array still reads by position and is stored as "t9", but the event's own id
  // stays empty.
  CamResult<LibraryEvent> array_form = apply_library_event("tool", "created", json{{"tool", {"t9", "drill"}}}, library);
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->id, "");
  EXPECT_EQ(library.tools.back().id, "t9");

  ASSERT_TRUE(apply_library_event("tool_preset", "created",
                                  json{{"tool_preset", {{"id", "tp"}, {"tool_id", "t1"}}}}, library));
  ASSERT_TRUE(apply_library_event("tool_preset", "deleted", json{{"tool_preset_id", "tp"}}, library));
  EXPECT_TRUE(library.tool_presets.empty());

  // Kept for the comparison after the loop: an event that fails must leave every list as it was.
  const LibrarySnapshot before = library;
  struct Bad {
    const char* kind;
    json payload;
    const char* message;
  };
  // The first payload has no "tool" member at all, and the expected message shows that the missing
  // member is read as null.
  const Bad bad[] = {
      {"tool", json::object(), "malformed library tool: invalid type: null, expected struct ToolDto"},
      {"material", json{{"material", {{"id", "m"}, {"category", 5}}}}, "malformed library material: invalid type:"},
      {"tool_preset", json{{"tool_preset", {{"id", "p"}, {"properties", 3}}}},
       "malformed library tool_preset: invalid type: integer `3`, expected a map"},
      {"machine", json{{"machine", {{"enabled", 1}}}}, "malformed library machine: invalid type:"},
  };
  for (const Bad& b : bad) {
    CamResult<LibraryEvent> failed = apply_library_event(b.kind, "changed", b.payload, library);
    ASSERT_FALSE(failed) << b.kind;
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the expected text.
    EXPECT_EQ(failed.error().text().rfind(b.message, 0), 0u) << failed.error().text();
  }
  EXPECT_EQ(library, before);
}

TEST(LibraryEvents, PresetMaterials) {
  auto materials = [](json value) {
    ToolPresetDto preset;
    preset.properties = {{"materials", std::move(value)}};
    return tool_preset_materials(preset);
  };
  // Cutting at the commas gives "", " Plywood", "  MDF" and "". Each piece is trimmed and the
  // empty ones are dropped, which leaves two names.
  EXPECT_EQ(materials(", Plywood,  MDF,"), (std::vector<std::string>{"Plywood", "MDF"}));
  // The trimming also covers spaces outside ASCII, here the no-break space U+00A0 and the
  // ideographic space U+3000. The piece that holds only a blank is dropped too.
  EXPECT_EQ(materials("\u00a0Acrylic\u3000, ,"), std::vector<std::string>{"Acrylic"});
  // Neither a value that is not text nor a missing member is an error; both give an empty list.
  EXPECT_TRUE(materials(7).empty());
  EXPECT_TRUE(tool_preset_materials(ToolPresetDto{}).empty());
}

TEST(LibrarySeed, FourAnswersAndTheirFailures) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  CamResult<LibrarySnapshot> seed = seed_library(*f->client);
  ASSERT_TRUE(seed) << seed.error().text();
  const json library = f->stand_in->library();
  ASSERT_EQ(seed->machines.size(), 2u);
  EXPECT_EQ(seed->tools.size(), 10u);
  EXPECT_EQ(seed->materials.size(), 4u);
  EXPECT_EQ(seed->tool_presets.size(), 3u);
  // Each machine as the text reader read it equals the value tree's reading.
  for (std::size_t at = 0; at < 2; ++at) EXPECT_EQ(seed->machines[at], *decode_machine(library["machines"][at]));
  EXPECT_EQ(seed->machines[0].tool_table->tools[1].tool_id, "t2");
  EXPECT_EQ(seed->machines[0].collet->wall_angle, 8.0);
  EXPECT_EQ(seed->materials[2].category, "plastic");
  EXPECT_EQ(tool_preset_materials(seed->tool_presets[0]), (std::vector<std::string>{"Plywood", "MDF"}));

  struct Case {
    const char* path;
    testing::ScriptedAnswer answer;
    std::string error;  // empty: the seed succeeds
  };
  // A successful answer with no body counts as an empty list, with status 200 as well as 204. A
  // body of two blanks does not: it is parsed as JSON and fails. The text "[] []" shows that
  // anything after the list is refused too.
  const Case cases[] = {
      {"/tools", testing::http_answer(200), ""},
      {"/tools", testing::http_answer(204), ""},
      {"/tools", testing::http_answer(200, "  "), "internal: malformed JSON response: EOF while parsing a value"},
      {"/tools", testing::http_answer(200, "{}"), "internal: malformed JSON response: invalid type"},
      {"/tools", testing::http_answer(200, "[] []"), "internal: malformed JSON response: trailing characters"},
      {"/tools", testing::http_answer(200, R"([{"id":"a","id":"a"}])"),
       "internal: malformed JSON response: duplicate field `id`"},
      {"/materials", testing::http_answer(404, R"({"code":"not_found","message":"gone"})"), "not_found: gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + std::string(" ") + c.answer.raw.substr(0, 12));
    const std::size_t before = f->stand_in->log().size();
    f->stand_in->script("GET", c.path, {c.answer});
    CamResult<LibrarySnapshot> got = seed_library(*f->client);
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error().text();
      // Only /tools was given a scripted answer; the four materials show that the other lists were
      // still read as usual.
      EXPECT_TRUE(got->tools.empty());
      EXPECT_EQ(got->materials.size(), 4u);
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text().rfind(c.error, 0), 0u) << got.error().text();
    const auto log = f->stand_in->log();
    EXPECT_EQ(log.back().target, c.path) << "no request after the failing one";
    // A seed is four requests when all goes well, so more than four would mean that something was
    // sent again.
    EXPECT_LE(log.size() - before, 4u);
  }
}

// Writes down each call in the order it came. The calls arrive on the replica's notify thread
// while the test reads from its own, so both sides take the lock and seen() hands out a copy.
class LibraryRecorder : public LibraryListener {
 public:
  void on_library_changed(const LibrarySnapshot&) override { add("library"); }
  void on_machines_changed(const std::vector<MachineDto>&) override { add("machines"); }
  void on_tools_changed(const std::vector<ToolDto>& tools) override { add("tools " + std::to_string(tools.size())); }
  void on_materials_changed(const std::vector<MaterialDto>&) override { add("materials"); }
  void on_tool_presets_changed(const std::vector<ToolPresetDto>&) override { add("presets"); }
  std::vector<std::string> seen() const {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }

 private:
  void add(std::string text) {
    std::lock_guard<std::mutex> hold(lock_);
    seen_.push_back(std::move(text));
  }
  mutable std::mutex lock_;
  std::vector<std::string> seen_;
};

TEST(LibraryReplica, FollowsEditsAndReseedsAfterACut) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  const std::size_t threads = testing::thread_count();
  {
    // Declared before the replica and so destroyed after it, which keeps the capture in place
    // until the replica has closed.
    test_support::CapturedLog log(log::LevelFilter::warn);
    auto opened = LibraryReplica::open(f->client, testing::quick_tuning());
    ASSERT_TRUE(opened) << opened.error().text();
    LibraryReplica& replica = *opened;
    EXPECT_EQ(*replica.snapshot(), *seed_library(*f->client));
    auto first = std::make_shared<LibraryRecorder>();
    // Stands between the two recorders and throws on each tools change; `last`, registered behind
    // it, must still get all its calls.
    class Thrower : public LibraryListener {
      void on_tools_changed(const std::vector<ToolDto>&) override { throw std::runtime_error("x"); }
    };
    auto last = std::make_shared<LibraryRecorder>();
    replica.add_listener(first);
    replica.add_listener(std::make_shared<Thrower>());
    replica.add_listener(last);
    const auto seed = replica.snapshot();
    // The ids run over t0 to t19. The seed's ten tools are among them, so the 300 edits replace
    // those and append ten more, for 20 in the end.
    for (int n = 1; n <= 300; ++n)
      ASSERT_TRUE(f->stand_in->edit_library("tool", "changed", json{{"id", "t" + std::to_string(n % 20)}, {"kind", "end_mill"}}));
    ASSERT_TRUE(f->stand_in->edit_library("tools", "changed", json{{"id", "x"}}) == false);
    ASSERT_TRUE(eventually([&] { return replica.version() == 300; }));
    const auto versions = replica.recent_versions();
    ASSERT_EQ(versions.size(), 256u);
    // With 300 events applied and 256 kept, versions 1 to 44 are gone and 45 is the oldest.
    EXPECT_EQ(versions.front(), 45u);
    EXPECT_EQ(versions.back(), 300u);
    EXPECT_EQ(replica.snapshot()->tools.size(), 20u);
    EXPECT_EQ(seed->tools.size(), 10u) << "a snapshot taken before stays as it was";
    EXPECT_EQ(replica.snapshot()->tools, seed_library(*f->client)->tools);
    // An event makes two calls, one for its list and one for the whole library, so 300 events make
    // 600. The seed itself is not announced.
    ASSERT_TRUE(eventually([&] { return last->seen().size() == 600; }));
    // The first edit changed t1, which the seed already had, so the list still counts ten.
    EXPECT_EQ(last->seen()[0], "tools 10");
    EXPECT_EQ(last->seen()[1], "library");
    EXPECT_TRUE(log.contains("library listener panicked"));

    // A cut socket: the library is read again and each list told, in order.
    ASSERT_TRUE(f->stand_in->edit_library("material", "deleted", json("mat-MDF")));
    // The deletion must have arrived as an event before the sockets are cut. Otherwise the reseed
    // could bring it instead, and the version and the call count below would differ.
    ASSERT_TRUE(eventually([&] { return replica.version() == 301; }));
    f->stand_in->abort_event_streams();
    // 602 calls come from the 301 events; the reseed adds eight, two for each of the four kinds.
    ASSERT_TRUE(eventually([&] { return last->seen().size() == 602 + 8; }));
    const auto seen = last->seen();
    EXPECT_EQ(std::vector<std::string>(seen.end() - 8, seen.end()),
              (std::vector<std::string>{"machines", "library", "tools 20", "library", "materials", "library", "presets",
                                        "library"}));
    // A reseed replaces the snapshot without counting as an event.
    EXPECT_EQ(replica.version(), 301u);
    EXPECT_EQ(replica.snapshot()->materials.size(), 3u);
  }
  EXPECT_TRUE(eventually([&] { return testing::thread_count() == threads; }));
}

// The last handle let go inside a listener call.
class Releaser : public LibraryListener {
 public:
  // Closes an ownership ring: the core holds this listener, and the listener holds the replica
  // that owns the core. Only the reset in the call below breaks it.
  std::optional<LibraryReplica> held;
  std::atomic<bool> done{false};
  void on_library_changed(const LibrarySnapshot&) override {
    // Closes the replica on its own notify thread. The listener loop's copy of the list keeps this
    // object alive through the call, so setting `done` afterwards is still valid.
    held.reset();
    done.store(true);
  }
};

TEST(LibraryReplica, ClosesWithItsThreadsAlsoFromAListener) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  const std::size_t threads = testing::thread_count();
  {
    auto opened = LibraryReplica::open(f->client, testing::quick_tuning());
    ASSERT_TRUE(opened) << opened.error().text();
    opened->close();
    opened->close();
    const auto sent = f->stand_in->event_stream_frames();
    // Two explicit closes must send one unsubscribe between them, so the count is 1 and not 2.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), R"({"type":"unsubscribe","channel":"library"})"), 1);
  }
  EXPECT_TRUE(eventually([&] { return testing::thread_count() == threads; }));
  auto releaser = std::make_shared<Releaser>();
  {
    auto opened = LibraryReplica::open(f->client, testing::quick_tuning());
    ASSERT_TRUE(opened) << opened.error().text();
    opened->add_listener(releaser);
    // The move leaves `opened` without a core, so its end at the brace closes nothing and the
    // replica lives on inside the listener.
    releaser->held.emplace(std::move(*opened));
  }
  // The edit sets off the call that lets the handle go; without an event the replica would stay
  // open.
  ASSERT_TRUE(f->stand_in->edit_library("machine", "changed", json{{"id", "m3"}}));
  ASSERT_TRUE(eventually([&] { return releaser->done.load(); }));
  EXPECT_TRUE(eventually([&] { return testing::thread_count() == threads; }));
  // The listener thread could not join itself: it waits, ended, for the
  // program's shut-down, as every thread let go on itself does.
  service::join_deferred_threads();
  // The seed fails: the subscription is ended, nothing is left running.
  f->stand_in->script("GET", "/machines", {testing::http_answer(500, "x")});
  auto broken = LibraryReplica::open(f->client, testing::quick_tuning());
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().text(), "internal: non-JSON error body (HTTP 500)");
  EXPECT_TRUE(eventually([&] { return testing::thread_count() == threads; }));
}

}  // namespace
}  // namespace kolvo::cam_client
