// The design answer's `cam` member read back by the CAM settings' reader: the
// writer's two forms agree, and writing a normal record and reading it gives
// the record again ("empty" dropped, an "auto" entry mode and an unset machine
// left out), over the default record, a full one and seeded random ones.
#include "api_model/cam_settings_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings_reader.h"
#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"

namespace kolvo::api_model {
namespace cam_settings_writer_test {

using api_model::CamSettings;
using nlohmann::ordered_json;

// Takes a written value through both reading steps, JSON to raw record and raw record to
// CamSettings. It returns a value, so it can't use the ASSERT macros; a failed step is recorded by
// EXPECT and a default record comes back, which lets the caller go on. The error texts are
// evaluated only when a check fails.
CamSettings read_back(const ordered_json& written) {
  Result<api_model::RawCamSettings> raw = api_model::read_cam_settings(written);
  EXPECT_TRUE(raw) << raw.error().message;
  // A failed first step becomes an error of its own here, so raw is not dereferenced without a
  // value.
  Result<CamSettings> cam = raw ? CamSettings::from_raw(*raw) : Result<CamSettings>(fail("unread"));
  EXPECT_TRUE(cam) << cam.error().message;
  return cam ? *cam : CamSettings{};
}

// The text the answer writes directly, as a value.
ordered_json direct_text(const CamSettings& cam) {
  // The writer adds a member to an object that is already open, so this function opens and closes
  // it. The text is taken last, since take() is called on the moved sink.
  api_model::JsonSink sink(64);
  api_model::ObjectWriter object(sink);
  EXPECT_TRUE(write_cam_settings(object, cam));
  EXPECT_TRUE(api_model::json_end_object(object));
  Result<std::string> text = std::move(sink).take();
  EXPECT_TRUE(text);
  Result<ordered_json> value = api_model::read_json_value_text(text ? *text : std::string());
  EXPECT_TRUE(value);
  // Indexing a non-const object adds a null under a missing key, so a writer that left out "cam"
  // would show up as an unequal value in the caller.
  return value ? (*value)["cam"] : ordered_json();
}

TEST(CamRecord, WritesWhatTheReaderReadsBack) {
  const CamSettings defaults = api_model::default_cam_settings();
  const ordered_json written = cam_settings_to_value(defaults);
  EXPECT_FALSE(written.contains("entry_mode"));
  EXPECT_FALSE(written.contains("machine"));
  // The random test below sets 25 members; without entry_mode and machine, 23 are left.
  EXPECT_EQ(written.size(), 23u);
  EXPECT_EQ(written["engrave_laser"].dump(), R"({"power_percent":null,"speed_mm":null,"empty":true})");
  EXPECT_EQ(read_back(written), defaults);
  EXPECT_EQ(direct_text(defaults), written);

  CamSettings full = defaults;
  full.engrave_tool = "";
  full.cut_tool = "bit-6";
  full.tabs = {true, 4.5};
  full.material = "birch";
  full.score_outlines = true;
  full.fill_mode = "vcarve";
  // One of the two values is enough to make "empty" false, as checked below.
  full.engrave_laser = {10, std::nullopt};
  full.cut_laser = {-5, 1200.5};
  full.fill_laser = {std::nullopt, 300.0};
  full.ramp_angle_deg = 90.0;
  full.entry_mode = "ramp";
  full.machine = "m-1";
  const ordered_json full_written = cam_settings_to_value(full);
  EXPECT_EQ(full_written["entry_mode"], "ramp");
  EXPECT_EQ(full_written.back(), "m-1");  // the last member
  EXPECT_EQ(full_written["engrave_laser"]["empty"], false);
  EXPECT_EQ(read_back(full_written), full);
  EXPECT_EQ(direct_text(full), full_written);
}

TEST(CamRecord, RandomNormalRecordsRoundTrip) {
  std::mt19937_64 random(20261219);
  // Unset, empty and filled texts must stay apart after a round trip; the filled one holds a
  // quotation mark and a backslash, which JSON has to escape.
  auto maybe_text = [&]() -> std::optional<std::string> {
    switch (random() % 3) {
      case 0: return std::nullopt;
      case 1: return std::string();
      default: return "t\"\\" + std::to_string(random() % 1000);
    }
  };
  auto number = [&] { return std::uniform_real_distribution<double>(-10.0, 200.0)(random); };
  auto laser = [&] {
    api_model::LaserOverride o;
    // The cast keeps the low 32 bits, so negative and very large percentages turn up too.
    if (random() % 2) o.power_percent = static_cast<std::int32_t>(random());
    if (random() % 2) o.speed_mm = number();
    return o;
  };
  const char* const modes[] = {"auto", "ramp", "helix", "", "HELIX", "pocket", "vcarve"};
  for (int round = 0; round < 2000; ++round) {
    CamSettings cam;
    cam.engrave_tool = maybe_text();
    cam.cut_tool = maybe_text();
    cam.tabs = {random() % 2 == 0, number()};
    cam.material = maybe_text();
    cam.score_outlines = random() % 2;
    cam.engrave_machine = maybe_text();
    cam.cut_machine = maybe_text();
    cam.fill_mode = modes[random() % 7];
    cam.fill_depth_mm = number();
    cam.engrave_laser = laser();
    cam.cut_laser = laser();
    cam.outline_filled = random() % 2;
    cam.fill_tool = maybe_text();
    cam.fill_laser = laser();
    cam.fill_beam_compensation = random() % 2;
    cam.engrave_depth_mm = number();
    cam.pocket_auto_tabs = random() % 2;
    cam.pocket_area_threshold_mm2 = number();
    cam.cut_depth_per_pass_mm = number();
    cam.veneer_tool = maybe_text();
    cam.veneer_laser = laser();
    cam.ramp_angle_deg = number();
    cam.entry_mode = modes[random() % 7];
    cam.pocket_tabbed_slugs = random() % 2;
    cam.machine = maybe_text();
    // The writer drops some forms, so the random record itself need not come back equal;
    // normalizing first gives the form that the round trip has to keep.
    const CamSettings normal = api_model::normalize_cam_settings(cam);
    SCOPED_TRACE(cam_settings_to_value(normal).dump());
    ASSERT_EQ(read_back(cam_settings_to_value(normal)), normal);
  }
}

}  // namespace
}  // namespace kolvo::api_model
