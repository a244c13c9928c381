// Crafted designs whose decals once took the load past any reasonable bound:
// an 8192-pixel-square raster image, a text of ten megabytes, a path of
// 320000 segments, 16 paths drawing one 750 KB entity and 999 decals of one
// 100 KB artwork. Each is written by the
// store from a one-plate design and loaded through the real route; the load
// must answer within the open's budget of 2 s and 512 MiB (its peak resident
// memory measured in this process around the call), and a decal it cannot
// draw is kept aside with its sentence, never lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "design/store/save_design.h"
#include "mark/base64.h"
#include "mark/decal_art.h"
#include "mark/raster_art.h"
#include "server/designs/files_work.h"
#include "server/state/nest_threads.h"
#include "server/tests/route_fixture.h"
#include "tests/support/ramp_png.h"
#include "tests/support/resident_memory.h"

namespace kolvo::server {
namespace crafted_decal_load_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::HttpAnswer;

using test_support::ramp_png;

std::string png_uri(const std::string& png) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
  return std::string(mark::kPngDataUriPrefix) + base64_encode(std::span(bytes, png.size()));
}

// A closed zigzag outline of `segments` straight edges.
std::string zigzag_svg(int segments) {
  std::string d = "M0 0";
  for (int i = 1; i < segments; ++i) d += " L" + std::to_string(i % 1000) + " " + std::to_string(i / 1000 + i % 7);
  return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 400"><path d=")" + d + R"( Z"/></svg>)";
}

// `paths` paths that each draw the same entity of about `bytes` of path data.
std::string entity_paths_svg(int paths, std::size_t bytes) {
  std::string d = "M0 0";
  for (int i = 1; d.size() < bytes; ++i) d += " L" + std::to_string(i % 1000) + " " + std::to_string(i % 7);
  std::string svg = R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY d ")" + d +
                    R"( Z">]><svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 10">)";
  for (int i = 0; i < paths; ++i) svg += R"(<path d="&d;"/>)";
  return svg + "</svg>";
}

// `count` sub-paths that each draw a segment of no length.
std::string zero_length_svg(int count) {
  std::string d;
  for (int i = 0; i < count; ++i) d += "M" + std::to_string(i % 1000) + " 1 L" + std::to_string(i % 1000) + " 1 ";
  return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 10"><path d=")" + d + R"("/></svg>)";
}

// `leaves` lines inside `depth` nested groups, each group turning its contents.
std::string nested_transforms_svg(int depth, int leaves) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)";
  for (int i = 0; i < depth; ++i) svg += R"x(<g transform="rotate(0.01)">)x";
  for (int i = 0; i < leaves; ++i) svg += R"(<rect x=")" + std::to_string(i % 90) + R"(" y="1" width="2" height="2"/>)";
  for (int i = 0; i < depth; ++i) svg += "</g>";
  return svg + "</svg>";
}

// `shapes` squares in one group carrying an attribute of `bytes` characters.
std::string long_attribute_svg(std::size_t bytes, int shapes) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><g data-note=")" +
                    std::string(bytes, 'n') + R"(">)";
  for (int i = 0; i < shapes; ++i) svg += R"(<rect x=")" + std::to_string(i % 90) + R"(" y="1" width="2" height="2"/>)";
  return svg + "</g></svg>";
}

// What the open's budget of 2 s allows here, measured by time_taken (which
// a busy machine does not stretch: its processor time counts only this
// process's own work, though a processor shared with another thread runs it
// slower): two and a half times the budget, ten times under the address
// sanitizer, which slows this allocation-heavy work about threefold. Work
// without a bound took the worst of these half a minute and more (three times
// that under the sanitizer), far past either.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::milliseconds kLoadTimeBudget = 20s;
#else
constexpr std::chrono::milliseconds kLoadTimeBudget = 5s;
#endif

document::Decal plate_decal(std::string kind, std::string payload, double width = 60, double height = 40) {
  return document::Decal::create("plate", std::move(kind), std::move(payload), 50, 30, width, height, 0, "art");
}

// How long `work` took: the lesser of the wall clock and this process's
// processor time. A busy machine stretches the wall clock and work spread
// over many cores adds up processor time, but work without a bound grows both.
template <class Work>
std::chrono::milliseconds time_taken(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu_start = std::clock();
  work();
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const auto cpu = std::chrono::milliseconds((std::clock() - cpu_start) * 1000 / CLOCKS_PER_SEC);
  return std::min(wall, cpu);
}

struct MeasuredLoad {
  HttpAnswer answer;
  std::chrono::milliseconds took{};
  long grown_kib = 0;  // how far the load raised this process's peak resident memory
};

class CraftedDecalLoads : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts("/config/library.toml"));
    ASSERT_NO_FATAL_FAILURE(serve());
    ASSERT_NO_FATAL_FAILURE(create_design());
    const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", json{{"product", "plate"}}.dump());
    ASSERT_EQ(added.status, 201) << added.body;
    EditResult<DesignFileCopy> copy = copy_design_file(*parts_->registry->current());
    ASSERT_TRUE(copy);
    plain_ = std::move(copy->record);
  }

  // The one-plate design with the plate's decals replaced, saved by the
  // store: each case starts from it, never from what an earlier case kept aside.
  std::string crafted(const std::string& name, std::vector<document::Decal> decals) {
    design::SessionDesign record = plain_;
    record.items.at(0).decals = std::move(decals);
    const std::string path = folder_.path() + "/" + name;
    Status written = design::store::save_design_file(path, record, *parts_->catalog.catalog);
    EXPECT_TRUE(written) << written.error().message;
    return path;
  }

  MeasuredLoad load(const std::string& path) {
    test_support::reset_peak_resident();  // the peak starts again from what is resident now
    const long before = test_support::resident_kib();
    MeasuredLoad measured;
    measured.took = time_taken([&] { measured.answer = call("POST", "/designs/load", json{{"design_path", path}, {"discard_unsaved", true}}.dump()); });
    measured.grown_kib = test_support::peak_resident_kib() - before;
    return measured;
  }

  std::vector<std::string> warnings(const std::string& id) {
    const json answer = json::parse(call("GET", "/designs/" + id + "/warnings").body, nullptr, false);
    std::vector<std::string> out;
    if (!answer.is_array()) return out;
    for (const json& warning : answer) out.push_back(warning.value("message", ""));
    return out;
  }

  design::SessionDesign plain_;
};

TEST_F(CraftedDecalLoads, EachLoadsOrKeepsItsDecalAsideWithinTheBudget) {
  const std::string shared_art = zigzag_svg(14'000);  // about 100 KB
  ASSERT_GT(shared_art.size(), 90'000u);
  const struct Case {
    const char* name;
    std::function<std::vector<document::Decal>()> decals;
    std::size_t drawn;     // decals left on the plate
    std::string kept_why;  // the sentence of a decal kept aside; empty: none is
    std::string refusal;   // the load's sentence when it refuses the design; empty: it loads
  } cases[] = {
      {"an 8192-pixel-square raster image",
       [] {
         document::Decal raster = plate_decal("raster", png_uri(ramp_png(8192)));
         raster.pitch = 0.5;
         return std::vector{raster};
       },
       1, "", ""},
      {"a text of ten megabytes", [] { return std::vector{plate_decal("text", std::string(10'000'000, 'W'))}; }, 0,
       "a text decal holds 10000000 characters, more than the 10000 a text decal may hold", ""},
      {"25000 zero-length sub-paths", [] { return std::vector{plate_decal("svg", zero_length_svg(25'000))}; }, 1, "",
       ""},
      {"10000 nested transforms around 1000 leaves",
       [] { return std::vector{plate_decal("svg", nested_transforms_svg(10'000, 1'000))}; }, 0,
       "SVG shapes inherit more than 64 MiB of properties, groups and labels in all", ""},
      {"a group's 100 KB attribute inherited by 2000 shapes",
       [] { return std::vector{plate_decal("svg", long_attribute_svg(100'000, 2'000))}; }, 0,
       "SVG shapes inherit more than 64 MiB of properties, groups and labels in all", ""},
      {"a group's 100 KB attribute inherited by 20 shapes",
       [] { return std::vector{plate_decal("svg", long_attribute_svg(100'000, 20))}; }, 1, "", ""},
      {"a text decal with a byte that is not UTF-8 among good decals",
       [] {
         return std::vector{plate_decal("rect", "", 10, 10), plate_decal("text", "Name \xff here"),
                            plate_decal("text", "Name")};
       },
       2, "the text decal cannot be drawn: its payload is not UTF-8 text; kept aside", ""},
      {"a path of 320000 segments", [] { return std::vector{plate_decal("svg", zigzag_svg(320'000))}; }, 1, "", ""},
      {"16 paths drawing one 750 KB entity",
       [] { return std::vector{plate_decal("svg", entity_paths_svg(16, 750'000))}; }, 0,
       "SVG artwork has more than 500000 segments, the most one artwork may have", ""},
      {"999 decals sharing one 100 KB artwork",
       [&] { return std::vector<document::Decal>(999, plate_decal("svg", shared_art, 20, 10)); }, 0, "",
       "the design's decals hold more than 32 MiB of artwork and text, each decal counted"},
      {"99 decals sharing one 100 KB artwork, past the segments",
       [&] { return std::vector<document::Decal>(99, plate_decal("svg", shared_art, 20, 10)); }, 71,
       "the design's decals would come to more than 1000000 segments", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = crafted(std::string(c.name) + ".kolvo", c.decals());
    const MeasuredLoad loaded = load(path);
    EXPECT_LT(loaded.took, kLoadTimeBudget);
    EXPECT_LT(loaded.grown_kib, 512L * 1024);
    if (!c.refusal.empty()) {
      EXPECT_EQ(loaded.answer.status, 422);
      EXPECT_NE(loaded.answer.body.find(c.refusal), std::string::npos) << loaded.answer.body.substr(0, 400);
      continue;
    }
    ASSERT_EQ(loaded.answer.status, 201) << loaded.answer.body.substr(0, 400);
    const json opened = json::parse(loaded.answer.body);
    ASSERT_EQ(opened["items"].size(), 1u);
    EXPECT_EQ(opened["items"][0]["decals"].size(), c.drawn);
    const std::vector<std::string> said = warnings(opened["id"]);
    const bool named = std::any_of(said.begin(), said.end(), [&](const std::string& text) {
      return !c.kept_why.empty() && text.find(c.kept_why) != std::string::npos;
    });
    EXPECT_EQ(named, !c.kept_why.empty());
  }
}

TEST_F(CraftedDecalLoads, ALoadUnderwayWhenTheServerStopsIsAbandonedWhole) {
  document::Decal raster = plate_decal("raster", png_uri(ramp_png(1024)));
  raster.pitch = 0.5;
  const std::string path = crafted("raster.kolvo", {raster});
  const std::string before = parts_->registry->current()->id;
  parts_->registry->nest_threads()->close();  // what the server's stop does first
  EXPECT_TRUE(parts_->registry->nest_threads()->stop_token().is_cancelled());
  const MeasuredLoad loaded = load(path);
  EXPECT_EQ(loaded.answer.status, 503);
  EXPECT_NE(loaded.answer.body.find("the server is stopping"), std::string::npos) << loaded.answer.body;
  EXPECT_EQ(parts_->registry->current()->id, before);
}

// The stop reaches a load of thousands of items in whichever step it is: the
// load answers 503 and nothing of it stays, and the stop returns.
TEST_F(CraftedDecalLoads, AStopDuringALargeLoadAnswers503) {
  design::SessionDesign record = plain_;
  record.items.assign(2000, plain_.items.at(0));
  for (std::size_t at = 0; at < record.items.size(); ++at)
    record.items[at].decals = {plate_decal("text", "Plate " + std::to_string(at + 1))};
  const std::string path = folder_.path() + "/large.kolvo";
  ASSERT_TRUE(design::store::save_design_file(path, record, *parts_->catalog.catalog));
  const std::string before = parts_->registry->current()->id;
  auto loading = std::async(std::launch::async, [&] { return load(path); });
  // Under way: the answer cannot come this soon for two thousand items.
  ASSERT_EQ(loading.wait_for(300ms), std::future_status::timeout) << "the load ended before the stop";
  parts_->registry->nest_threads()->close();  // what the server's stop does first
  EXPECT_TRUE(server_->stop());
  const MeasuredLoad loaded = loading.get();
  EXPECT_EQ(loaded.answer.status, 503) << loaded.answer.body.substr(0, 400);
  EXPECT_EQ(loaded.answer.body, R"({"code":"server_stopping","message":"the server is stopping"})");
  EXPECT_EQ(parts_->registry->current()->id, before);
}

TEST_F(CraftedDecalLoads, TheRasterMemosLetGoWhenAnotherDesignReplacesTheOne) {
  document::Decal raster = plate_decal("raster", png_uri(ramp_png(2048)));
  raster.pitch = 0.5;
  const std::string with_raster = crafted("raster.kolvo", {raster});
  const std::string plain = crafted("plain.kolvo", {plate_decal("rect", "")});
  ASSERT_EQ(load(with_raster).answer.status, 201);
  EXPECT_GT(mark::raster_memo_bytes(), std::size_t{4} << 20);  // the 2048² image, one byte a pixel
  ASSERT_EQ(load(plain).answer.status, 201);
  EXPECT_EQ(mark::raster_memo_bytes(), 0u);
}


// A decal's decoded art goes with the decal, whichever edit takes it (the
// decal removed, its payload replaced, its item removed), while another decal
// of the design drawing the same payload keeps it for that decal's rebuilds.
TEST_F(CraftedDecalLoads, ADecalsDecodedArtGoesWithTheLastDecalDrawingIt) {
  const auto art_decal = [](const std::string& id, const std::string& kind, const std::string& payload, double x) {
    json decal{{"id", id}, {"part", "plate"}, {"kind", kind}, {"payload", payload}, {"x", x}, {"y", 30},
               {"width", 40}, {"height", 30}, {"block", "art"}};
    return decal.dump();
  };
  const struct Art {
    const char* kind;
    std::string payload;
  } arts[] = {{"svg", zigzag_svg(14'000)}, {"raster", png_uri(ramp_png(1024))}};
  const char* const endings[] = {"remove the decal", "replace its payload", "remove its item"};
  for (const Art& art : arts) {
    for (const std::string ending : endings) {
      SCOPED_TRACE(std::string(art.kind) + ": " + ending);
      const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", json{{"product", "plate"}}.dump());
      ASSERT_EQ(added.status, 201) << added.body.substr(0, 400);
      const std::string item = json::parse(added.body)["items"].back()["id"];
      const std::string decals = "/designs/" + id_ + "/items/" + item + "/decals";
      const std::size_t before = mark::decal_art_memo_bytes();
      for (const auto& [id, x] : {std::pair{"first", 30.0}, std::pair{"second", 70.0}}) {
        const HttpAnswer decal = call("POST", decals, art_decal(id, art.kind, art.payload, x));
        ASSERT_EQ(decal.status, 201) << decal.body.substr(0, 400);
      }
      const std::size_t drawn = mark::decal_art_memo_bytes();
      ASSERT_GT(drawn, before + (std::size_t{256} << 10)) << before;

      // The second decal draws the same payload: its art stays.
      ASSERT_EQ(call("DELETE", decals + "/first").status, 200);
      EXPECT_GE(mark::decal_art_memo_bytes(), drawn);

      if (ending == "remove the decal") {
        ASSERT_EQ(call("DELETE", decals + "/second").status, 200);
      } else if (ending == "replace its payload") {
        const HttpAnswer patched = call("PATCH", decals + "/second", json{{"kind", "rect"}, {"payload", ""}}.dump());
        ASSERT_EQ(patched.status, 200) << patched.body.substr(0, 400);
      } else {
        ASSERT_EQ(call("DELETE", "/designs/" + id_ + "/items/" + item).status, 200);
      }
      EXPECT_LE(mark::decal_art_memo_bytes(), before + (std::size_t{64} << 10)) << drawn - before;
    }
  }
}

// A sign's text is bounded by its length as the form states it, and then by
// the points it draws: a megabyte of text is refused with the sentence in
// moments, and the sign keeps the text it had; a long text within the bound
// is drawn.
TEST_F(CraftedDecalLoads, ASignTextIsBoundedByThePointsItDraws) {
  const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", json{{"product", "desk_sign"}}.dump());
  ASSERT_EQ(added.status, 201) << added.body.substr(0, 400);
  const std::string item = json::parse(added.body)["items"].back()["id"];
  const struct Case {
    const char* name;
    std::string text;
    int status;
  } cases[] = {
      {"a megabyte of text", std::string(std::size_t{1} << 20, 'W'), 400},
      {"a text just past the bound", std::string(4'097, 'W'), 400},
      {"two thousand characters", std::string(2'000, 'W'), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpAnswer patched;
    const auto took = time_taken([&] {
      patched = call("PATCH", "/designs/" + id_ + "/items/" + item, json{{"params", {{"TEXT", c.text}}}}.dump());
    });
    ASSERT_EQ(patched.status, c.status) << patched.body.substr(0, 400);
    if (c.status == 400) {
      // The refusal is the bound's: it comes before the text is drawn in full.
      EXPECT_LT(took, kLoadTimeBudget);
      EXPECT_NE(patched.body.find("TEXT holds " + std::to_string(c.text.size()) + " characters, more than the 4096 it may hold"),
                std::string::npos)
          << patched.body.substr(0, 400);
    }
  }
}

// Every engraved text a user fills is bounded by its form's length: a
// megabyte of text, in words of drawn letters or of characters that take no
// width, is refused within the budget naming the parameter; a text that fits
// is drawn.
TEST_F(CraftedDecalLoads, EveryTextBlockIsBoundedByWhatItDraws) {
  std::string unmapped_words;  // CJK characters the line fonts do not draw, in words
  while (unmapped_words.size() < (std::size_t{1} << 20)) unmapped_words += "\xe6\xbc\xa2\xe5\xad\x97 ";
  std::string letter_words;
  while (letter_words.size() < (std::size_t{1} << 20)) letter_words += "WWWW ";
  const struct Case {
    const char* name;
    const char* product;
    const char* param;
    std::string text;
    int status;
  } cases[] = {
      {"a leaflet label of a megabyte of words", "leaflet_display", "LABEL", letter_words, 400},
      {"a leaflet label of a megabyte of undrawn words", "leaflet_display", "LABEL", unmapped_words, 400},
      {"a leaflet label that fits", "leaflet_display", "LABEL", "LEAFLETS HERE", 200},
      {"a coaster text of a megabyte of words", "coaster", "TEXT", letter_words, 400},
      {"a coaster text that fits", "coaster", "TEXT", "TEA", 200},
      {"a tag text of a megabyte, fitted to the tag", "tag", "TEXT", letter_words, 400},
      {"a tag text that fits", "tag", "TEXT", "KEYS", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpAnswer added = call("POST", "/designs/" + id_ + "/items", json{{"product", c.product}}.dump());
    ASSERT_EQ(added.status, 201) << added.body.substr(0, 400);
    const std::string item = json::parse(added.body)["items"].back()["id"];
    HttpAnswer patched;
    const auto took = time_taken([&] {
      patched = call("PATCH", "/designs/" + id_ + "/items/" + item, json{{"params", {{c.param, c.text}}}}.dump());
    });
    EXPECT_LT(took, kLoadTimeBudget);
    EXPECT_EQ(patched.status, c.status) << patched.body.substr(0, 400);
    if (c.status == 400) {
      EXPECT_NE(patched.body.find(std::string(c.param) + " holds "), std::string::npos) << patched.body.substr(0, 400);
      EXPECT_NE(patched.body.find("characters, more than the 4096 it may hold"), std::string::npos)
          << patched.body.substr(0, 400);
    }
  }
}

}  // namespace crafted_decal_load_test
}  // namespace kolvo::server
