/*
 * Expands cut-list entries into single labelled copies and checks the numbering, the sharing of
 * geometry and the empty case. The tests build entries with the small helpers here, pass them to
 * expand_part_copies with an item context, and read what was appended. The output list and the
 * counters belong to the caller, so a second call with the same two objects adds to the list and
 * carries the numbering on.
 */
#include "part/job_part.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kolvo::part {
namespace job_part_test {

CutListEntry entry(std::string name, std::uint32_t copies, double width = 40.0) {
  return CutListEntry{PartGeometry(std::move(name), geometry::Polygon::rect(0, 0, width, 20).value(), 3.0), copies};
}

std::vector<std::string> labels(const std::vector<JobPart>& parts) {
  std::vector<std::string> out;
  for (const JobPart& part : parts) out.push_back(part.label);
  return out;
}

// The job layer completes the record; the part layer never looks inside, so
// any live object can stand behind the handle here.
std::shared_ptr<const job::JobItemRecord> handle_to(const std::shared_ptr<int>& owner) {
  // The aliasing constructor shares ownership with the int but stores the cast pointer. The tests
  // compare that pointer and never dereference it, and each live handle adds one to the int's use
  // count.
  return {owner, reinterpret_cast<const job::JobItemRecord*>(owner.get())};
}

TEST(ExpandPartCopies, NumberingRunsOnAcrossItemsAndCountsNamesApart) {
  std::vector<JobPart> out;
  CopyCounters counters;
  const std::vector<CutListEntry> first = {entry("side", 2), entry("lid", 1)};
  const std::vector<CutListEntry> second = {entry("side", 2), entry("lid", 0), entry("base", 1)};
  expand_part_copies(out, first, JobItemContext{"box", 1, nullptr}, counters);
  expand_part_copies(out, second, JobItemContext{"tray", 2, nullptr}, counters);
  // The first call leaves "side" at 2, so the second item's copies start at #2 although its prefix
  // is 2/. "base" is new and starts at #0.
  EXPECT_EQ(labels(out), (std::vector<std::string>{"1/side#0", "1/side#1", "1/lid#0", "2/side#2", "2/side#3",
                                                   "2/base#0"}));
  EXPECT_EQ(out[0].item, "box");
  EXPECT_EQ(out[5].item, "tray");
  EXPECT_EQ(counters.at("side"), 4u);
  EXPECT_EQ(counters.at("lid"), 1u);  // the 0-copy entry neither counts nor appends
}

TEST(ExpandPartCopies, CopiesOfOneEntryShareOneGeometryAndEqualEntriesDoNot) {
  std::vector<JobPart> out;
  CopyCounters counters;
  const std::vector<CutListEntry> parts = {entry("side", 3), entry("side", 1)};
  auto owner = std::make_shared<int>(7);
  expand_part_copies(out, parts, JobItemContext{"box", 12, handle_to(owner)}, counters);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].geometry, out[1].geometry);
  EXPECT_EQ(out[1].geometry, out[2].geometry);
  EXPECT_NE(out[2].geometry, out[3].geometry);
  EXPECT_EQ(*out[2].geometry, *out[3].geometry);
  EXPECT_EQ(out[0].geometry.use_count(), 3);
  // A deep copy: the input entry is not the shared record.
  EXPECT_NE(out[0].geometry.get(), &parts[0].geometry);
  EXPECT_EQ(*out[0].geometry, parts[0].geometry);
  for (const JobPart& part : out) EXPECT_EQ(part.item_handle.get(), handle_to(owner).get());
  // The handles made for the call and for the comparisons were temporaries and are gone by now.
  EXPECT_EQ(owner.use_count(), 5);  // the four copies and the owner
  // Numbering goes by name, so the second "side" entry continues after #0 to #2 even though it has
  // a geometry record of its own.
  EXPECT_EQ(out[3].label, "12/side#3");
}

TEST(ExpandPartCopies, NoCopiesAppendNothing) {
  std::vector<JobPart> out;
  CopyCounters counters;
  const std::vector<CutListEntry> parts = {entry("side", 0)};
  expand_part_copies(out, parts, JobItemContext{"box", 1, nullptr}, counters);
  EXPECT_TRUE(out.empty());
  // The counters must stay without a key: creating "side" with the value 0 would already fail
  // here.
  EXPECT_TRUE(counters.empty());
}

}  // namespace
}  // namespace kolvo::part
