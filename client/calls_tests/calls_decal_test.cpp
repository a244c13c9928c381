// The decal edits as the item and decal editors send them through the design
// calls, on the real server: a decal added as its record's JSON, changed by
// the merge patch of its object before and after the edit, and removed, each
// answer's decals equal to what curl reads; two clients changing different
// members of one decal at once both keep their change.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/merge_patch.h"
#include "client/calls_design.h"
#include "client/calls_tests/calls_test_support.h"
#include "client/design_item.h"

namespace kolvo::client {
namespace calls_decal_test {

using calls_testing::json;

class ServedDecals : public calls_testing::ServedCalls {
 protected:
  void SetUp() override {
    calls_testing::ServedCalls::SetUp();
    if (HasFatalFailure()) return;
    const auto created = new_design(client_);
    ASSERT_TRUE(created) << created.error().text();
    id_ = created->id;
    const auto added = add_item(client_, id_, "tray");
    ASSERT_TRUE(added) << added.error().text();
    item_ = added->items.front().id;
  }
  // The decals of the item as the typed answer holds them equal those curl
  // reads, member by member.
  void expect_as_curl_reads(const DesignView& view) {
    const json seen = curl("GET", "/designs/" + encode_path_segment(id_)).value();
    ASSERT_TRUE(seen.is_object()) << seen.dump();
    const json& seen_decals = seen["items"][0].value("decals", json::array());
    const std::vector<Decal>& decals = view.items.front().decals;
    ASSERT_EQ(decals.size(), seen_decals.size()) << seen_decals.dump();
    for (std::size_t i = 0; i < decals.size(); ++i) {
      const Decal& d = decals[i];
      const json& s = seen_decals[i];
      EXPECT_EQ(d.id, s["id"].get<std::string>());
      EXPECT_EQ(d.part, s["part"].get<std::string>());
      EXPECT_EQ(d.kind, s["kind"].get<std::string>());
      EXPECT_EQ(d.x, s["x"].get<double>());
      EXPECT_EQ(d.y, s["y"].get<double>());
      EXPECT_EQ(d.width, s["width"].get<double>());
      EXPECT_EQ(d.height, s["height"].get<double>());
      EXPECT_EQ(d.quarter_turns, s["quarter_turns"].get<std::int32_t>());
    }
  }
  static Decal logo() {
    Decal decal;
    decal.part = "front";
    decal.kind = "rect";
    decal.payload = "";
    decal.width = 10;
    decal.height = 5;
    decal.block = "logo";
    decal.id = "lid-logo";
    return decal;
  }
  // The change from `before` to `after` as the editors send it.
  ClientResult<DesignView> change(const Client& client, const Decal& before, const Decal& after) {
    const auto old_value = decal_object(before);
    const auto new_value = decal_object(after);
    if (!old_value || !new_value) return client_failure(ClientError::transport("decal not written"));
    return patch_for_design(client, decal_path(id_, item_, DecalId(*before.id)),
                            api_model::make_merge_patch(*old_value, *new_value));
  }
  std::string id_;
  ItemId item_;
};

TEST_F(ServedDecals, AddChangeAndRemove) {
  const auto added = send_for_design(client_, "POST", decal_path(id_, item_), decal_value(logo()));
  ASSERT_TRUE(added) << added.error().text();
  expect_as_curl_reads(*added);
  ASSERT_EQ(added->items.front().decals.size(), 1u);
  const Decal stored = added->items.front().decals.front();
  EXPECT_EQ(stored.id, "lid-logo");
  EXPECT_EQ(stored.width, 10);

  Decal moved = stored;
  moved.x = 12;
  moved.y = 4;
  moved.quarter_turns = 1;
  EXPECT_EQ(api_model::make_merge_patch(*decal_object(stored), *decal_object(moved)),
            json::parse(R"({"x":12.0,"y":4.0,"quarter_turns":1})"));
  const auto changed = change(client_, stored, moved);
  ASSERT_TRUE(changed) << changed.error().text();
  expect_as_curl_reads(*changed);
  ASSERT_EQ(changed->items.front().decals.size(), 1u);
  EXPECT_EQ(changed->items.front().decals.front(), moved);
  EXPECT_EQ(changed->revision, added->revision + 1);

  // Nothing changed: the empty patch still answers the design.
  const auto same = change(client_, moved, moved);
  ASSERT_TRUE(same) << same.error().text();
  EXPECT_EQ(same->items.front().decals.front(), moved);

  const auto unknown = patch_for_design(client_, decal_path(id_, item_, DecalId("no such decal")), json{{"x", 1}});
  ASSERT_FALSE(unknown);
  expect_same_refusal(unknown.error(), curl("PATCH", decal_path(id_, item_, DecalId("no such decal")), R"({"x":1})"));

  const auto removed = delete_for_design(client_, decal_path(id_, item_, DecalId("lid-logo")));
  ASSERT_TRUE(removed) << removed.error().text();
  expect_as_curl_reads(*removed);
  EXPECT_TRUE(removed->items.front().decals.empty());
}

TEST_F(ServedDecals, TwoClientsChangeDifferentMembersAndBothSurvive) {
  const auto added = send_for_design(client_, "POST", decal_path(id_, item_), decal_value(logo()));
  ASSERT_TRUE(added) << added.error().text();
  const Decal start = added->items.front().decals.front();
  const Client first = client_;
  const Client second = client_.for_stock(StockId("stock-1"));
  constexpr int kRounds = 10;
  std::vector<bool> first_ok(kRounds, false);
  std::vector<bool> second_ok(kRounds, false);
  // Each client edits from its own copy, never seeing the other's change.
  std::thread wider([&] {
    Decal before = start;
    for (int i = 0; i < kRounds; ++i) {
      Decal after = before;
      after.width = 20 + i;
      first_ok[i] = static_cast<bool>(change(first, before, after));
      before = after;
    }
  });
  std::thread taller([&] {
    Decal before = start;
    for (int i = 0; i < kRounds; ++i) {
      Decal after = before;
      after.height = 8 + i;
      second_ok[i] = static_cast<bool>(change(second, before, after));
      before = after;
    }
  });
  wider.join();
  taller.join();
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_TRUE(first_ok[i]) << i;
    EXPECT_TRUE(second_ok[i]) << i;
  }
  const auto now = get_design(client_, id_);
  ASSERT_TRUE(now) << now.error().text();
  expect_as_curl_reads(*now);
  ASSERT_EQ(now->items.front().decals.size(), 1u);
  const Decal& both = now->items.front().decals.front();
  EXPECT_EQ(both.width, 20 + kRounds - 1);
  EXPECT_EQ(both.height, 8 + kRounds - 1);
  EXPECT_EQ(both.block, start.block);
  EXPECT_EQ(now->revision, added->revision + 2 * kRounds);
}

}  // namespace calls_decal_test
}  // namespace kolvo::client
