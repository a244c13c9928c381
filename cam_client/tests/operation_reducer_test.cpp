// The operation and group reducers and the tree-order helpers on small
// operation lists written as "id" or "id<parent" entries.
#include "cam_client/reducer/operation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cam_client/reducer/setup.h"

namespace kolvo::cam_client {
namespace operation_reducer_test {

// Objects keep their keys in written order, which matters where a test compares dump() text or
// expects one entry to be applied before a later one fails.
ordered_json json(const char* text) { return ordered_json::parse(text); }

// "A", "B<A": an operation and, after "<", its parent group's id.
OperationDto op(const std::string& spec) {
  OperationDto operation;
  // Without a '<', cut is npos, so substr takes the whole text as the id and the parent stays
  // unset. "B<A" gives cut 1, id "B" and parent "A".
  const std::size_t cut = spec.find('<');
  operation.id = spec.substr(0, cut);
  if (cut != std::string::npos) operation.parent_group_id = spec.substr(cut + 1);
  return operation;
}

// The entries must already stand in tree order, parents ahead of their contents, unless a case is
// meant to break it; nothing here sorts them or checks that a parent exists.
std::vector<OperationDto> ops(std::initializer_list<const char*> specs) {
  std::vector<OperationDto> out;
  for (const char* spec : specs) out.push_back(op(spec));
  return out;
}

// Parents are not shown, so this proves order only; tests that care about a parent link check it
// separately.
std::string ids(const std::vector<OperationDto>& operations) {
  std::string out;
  for (const OperationDto& operation : operations) out += (out.empty() ? "" : ",") + operation.id;
  return out;
}

// A group lives in two places under one id: as a node in operations and as a GroupDto in groups.
// Only the ids in group_ids get the second, so a test can have a parent node with no group record.
ProjectStateDto state_of(std::vector<OperationDto> operations, std::vector<std::string> group_ids = {}) {
  ProjectStateDto state;
  state.operations = std::move(operations);
  for (std::string& id : group_ids) {
    GroupDto group;
    group.id = std::move(id);
    state.groups.push_back(std::move(group));
  }
  return state;
}

// A result of Reduced::NotHandled is a success too and also reads as "applied", so tests about
// which reducer claims an event look at the result itself.
std::string failure(const ReduceResult& result) { return result ? "applied" : result.error().text(); }

TEST(InsertOperation, LastEntryOfTheParentsSubtree) {
  std::vector<OperationDto> list = ops({"A", "B<A", "C<A", "D<C", "E"});
  // D hangs from C and C from A, so A's subtree runs through D, and F goes in after D and before
  // E, not right after A's last direct child C.
  insert_operation(list, op("F<A"));
  EXPECT_EQ(ids(list), "A,B,C,D,F,E");
  // C's subtree is C and D, so G lands ahead of F, which belongs to A.
  insert_operation(list, op("G<C"));
  EXPECT_EQ(ids(list), "A,B,C,D,G,F,E");
  insert_operation(list, op("H<E"));  // the parent node is the last entry
  EXPECT_EQ(ids(list), "A,B,C,D,G,F,E,H");
  // A parent that names no entry is treated like no parent at all: the operation goes to the end
  // of the list.
  insert_operation(list, op("I<nothing"));
  insert_operation(list, op("J"));
  EXPECT_EQ(ids(list), "A,B,C,D,G,F,E,H,I,J");
}

TEST(InsertOperation, ParentCyclesEndTheWalk) {
  // X and Y name each other; Z names Y. Under the top-level node P they count
  // as no descendants, so the walk stops at them.
  std::vector<OperationDto> two = ops({"P", "Q<P", "X<Y", "Y<X", "R"});
  // The walk from P passes Q, then meets X, whose chain X, Y, X never reaches P. It must notice
  // the repeat or it would not end; N then goes in at index 2.
  insert_operation(two, op("N<P"));
  EXPECT_EQ(ids(two), "P,Q,N,X,Y,R");
  std::vector<OperationDto> three = ops({"P", "X<Z", "Y<X", "Z<Y", "W<P"});
  // W is a child of P, but the walk stops at X, the first entry that is no descendant, so N goes
  // right after P and W is not reached. The subtree is taken as one unbroken run.
  insert_operation(three, op("N<P"));
  EXPECT_EQ(ids(three), "P,N,X,Y,Z,W");
  // A node in the cycle as the parent: its cycle members descend from it.
  std::vector<OperationDto> inside = ops({"X<Y", "Y<X", "T"});
  // Y names X directly, so it is a descendant before the cycle matters; T names nothing and ends
  // the run.
  insert_operation(inside, op("N<X"));
  EXPECT_EQ(ids(inside), "X,Y,N,T");
}

TEST(RebuildGroupChildren, FromParentLinksInListOrder) {
  ProjectStateDto state = state_of(ops({"a", "B<a", "C<a", "D<x"}), {"a", "b"});
  // A group that no operation names must lose its old child list, so the rebuild cannot simply
  // append to what is there.
  state.groups[1].child_ids = {"stale"};
  // Parent links are the source and child_ids is derived from them. D names x, which has no group
  // record, so it appears in no list.
  rebuild_group_children(state);
  EXPECT_EQ(state.groups[0].child_ids, (std::vector<std::string>{"B", "C"}));
  EXPECT_TRUE(state.groups[1].child_ids.empty());

  // Parent links alone create no group records: with groups empty the whole state stays equal to
  // its copy.
  ProjectStateDto none = state_of(ops({"a", "B<a"}));
  const ProjectStateDto before = none;
  rebuild_group_children(none);
  EXPECT_EQ(none, before);
}

TEST(ResolvedProperties, ReplacesEveryMatchAndFailsOnANonObject) {
  std::vector<OperationDto> list = ops({"A", "B", "A"});
  // A null pointer stands for an event without resolved values; it succeeds and changes nothing.
  ASSERT_TRUE(apply_resolved_properties(list, nullptr));
  // The map is keyed by operation id. Both entries with id A get the value, B keeps its empty
  // object, and the key "nothing" matches no entry and is passed over.
  const ordered_json good = json(R"({"A":{"feed":100},"nothing":{}})");
  ASSERT_TRUE(apply_resolved_properties(list, &good));
  EXPECT_EQ(list[0].resolved.dump(), R"({"feed":100})");
  EXPECT_EQ(list[2].resolved.dump(), R"({"feed":100})");
  EXPECT_EQ(list[1].resolved.dump(), "{}");
  // A resolved value that is not an object as a whole is ignored, whereas a matched entry inside
  // the object must itself be an object.
  const ordered_json array = json("[1]");
  EXPECT_TRUE(apply_resolved_properties(list, &array));
  // B comes first in the payload, so it is written before A's 5 is refused. Nothing is rolled
  // back, so a caller that needs all or nothing must work on a copy, as the model script test does
  // with its state.
  const ordered_json bad = json(R"({"B":{"x":1},"A":5})");
  auto failed = apply_resolved_properties(list, &bad);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "malformed event payload for resolved: invalid type: integer `5`, expected a map");
  EXPECT_EQ(failed.error().kind(), CamError::Kind::Protocol);
  EXPECT_EQ(list[1].resolved.dump(), R"({"x":1})");  // applied before the failure
}

// A null pointer gives the same message as a JSON null, so a payload lacking the key is reported
// as a decoding failure. The group.created cases without a node rely on this.
TEST(DecodeOperationPayload, NothingReadsAsNull) {
  auto read = decode_operation_payload(nullptr);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(),
            "malformed event payload for OperationDto: invalid type: null, expected struct OperationDto");
}

// At the top level the named entries go to the front with their subtrees, in payload order, and
// the rest follow in their old order. Repeated ids count once and unknown ids are skipped. An
// empty or absent order changes nothing.
TEST(OperationOrder, TopLevelAndInsideAGroup) {
  struct Case {
    std::vector<const char*> list;
    const char* payload;
    const char* after;
  };
  // Inside a group the named members gather where the earliest of them stood: ["C","A"] starts at
  // A's place and gives C,A,a1,B, while ["B"] alone leaves B behind A. Ids outside the group are
  // ignored, as X is in the last case: its chain loops without meeting G, so it counts as
  // top-level.
  for (const Case& c : {
           Case{{"A", "a1<A", "B", "C"}, R"({"order":["C","A"]})", "C,A,a1,B"},
           Case{{"A", "a1<A", "B", "C"}, R"({"order":["C","C"]})", "C,A,a1,B"},
           Case{{"A", "a1<A", "B", "C"}, R"({"order":[]})", "A,a1,B,C"},
           Case{{"A", "a1<A", "B", "C"}, R"({})", "A,a1,B,C"},
           Case{{"A", "a1<A", "B", "C"}, R"({"order":["nothing","B"]})", "B,A,a1,C"},
           Case{{"G", "A<G", "a1<A", "B<G", "C<G"}, R"({"order":["C","A"],"group_id":"G"})", "G,C,A,a1,B"},
           Case{{"G", "A<G", "a1<A", "B<G", "C<G"}, R"({"order":["C","C","x"],"group_id":"G"})", "G,A,a1,B,C"},
           Case{{"G", "A<G", "a1<A", "B<G", "C<G"}, R"({"order":["B"],"group_id":"G"})", "G,A,a1,B,C"},
           // a parent naming nothing: the entry counts as top-level
           Case{{"A", "b<lost", "C"}, R"({"order":["C","b"]})", "C,b,A"},
           // cycles: two and three entries naming each other end as if the
           // chain had met no parent
           Case{{"A", "X<Y", "Y<X", "C"}, R"({"order":["C","Y","X"]})", "C,Y,X,A"},
           Case{{"A", "X<Z", "Y<X", "Z<Y", "C"}, R"({"order":["C"]})", "C,A,X,Y,Z"},
           Case{{"G", "A<G", "X<Y", "Y<X", "B<G"}, R"({"order":["B","A"],"group_id":"G"})", "G,B,A,X,Y"},
           Case{{"G", "A<G", "X<Z", "Y<X", "Z<Y", "B<G"}, R"({"order":["B","X"],"group_id":"G"})", "G,A,X,Y,Z,B"},
       }) {
    ProjectStateDto state;
    for (const char* spec : c.list) state.operations.push_back(op(spec));
    // The cases with an empty or absent order must report success as well, so an order that moves
    // nothing is not an error.
    ASSERT_EQ(failure(apply_operation_event(state, "operation_order.changed", json(c.payload))), "applied");
    EXPECT_EQ(ids(state.operations), c.after) << c.payload;
  }
}

TEST(OperationEvents, CreateDeleteMove) {
  // The list changes from step to step, so each expected order below builds on the one before.
  ProjectStateDto state = state_of(ops({"A", "B<A", "E"}));
  ASSERT_EQ(failure(apply_operation_event(state, "operation.created", json(R"({"operation":{"id":"C","type":"t","name":"c","parent_group_id":"A"}})"))), "applied");
  EXPECT_EQ(ids(state.operations), "A,B,C,E");
  // Ids are not checked for duplicates: a second C is inserted at the end of E's subtree while the
  // first stays under A.
  ASSERT_EQ(failure(apply_operation_event(state, "operation.duplicated", json(R"({"operation":{"id":"C","type":"t","name":"c","parent_group_id":"E"}})"))), "applied");
  EXPECT_EQ(ids(state.operations), "A,B,C,E,C");
  // A group node goes alone; its children stay and still name it.
  ASSERT_EQ(failure(apply_operation_event(state, "operation.deleted", json(R"({"operation_id":"A"})"))), "applied");
  EXPECT_EQ(ids(state.operations), "B,C,E,C");
  EXPECT_EQ(state.operations[0].parent_group_id, "A");
  // Deletion removes every entry with the id, here both copies of C, unlike a rename, which
  // touches only the first match.
  ASSERT_EQ(failure(apply_operation_event(state, "operation.deleted", json(R"({"operation_id":"C"})"))), "applied");
  EXPECT_EQ(ids(state.operations), "B,E");

  ProjectStateDto move = state_of(ops({"G", "A<G", "a1<A", "B"}));
  ASSERT_EQ(failure(apply_operation_event(move, "operation.group.changed",
                                          json(R"({"operation_id":"A","parent_group_id":null,"resolved":{"B":{"r":1}}})"))),
            "applied");
  EXPECT_EQ(ids(move.operations), "G,a1,B,A");  // only the operation moves
  // The null parent clears the link, and A is placed as a new top-level entry at the end, index 3.
  // The same event's resolved map reaches B, an operation that did not move.
  EXPECT_FALSE(move.operations[3].parent_group_id);
  EXPECT_EQ(move.operations[2].resolved.dump(), R"({"r":1})");
  ASSERT_EQ(failure(apply_operation_event(move, "operation.group.changed", json(R"({"operation_id":"B","parent_group_id":"G"})"))),
            "applied");
  // A no longer names G, so a1, whose parent is A, is no longer in G's subtree. The walk from G
  // therefore stops at once and B lands at index 1.
  EXPECT_EQ(ids(move.operations), "G,B,a1,A");
  // The resolved map is applied even when operation_id matches nothing, so its bad entry for A
  // still fails the event.
  EXPECT_EQ(failure(apply_operation_event(move, "operation.group.changed",
                                          json(R"({"operation_id":"none","resolved":{"A":7}})"))),
            "malformed event payload for resolved: invalid type: integer `7`, expected a map");
}

TEST(OperationEvents, FieldChanges) {
  // Two entries share the id a, at indexes 0 and 2, to tell changes that hit the first match from
  // those that hit every match.
  ProjectStateDto state = state_of(ops({"a", "b", "a"}));
  auto apply = [&](const char* type, const char* payload) { return failure(apply_operation_event(state, type, json(payload))); };
  // The name is required only once an operation has matched: an unknown id passes without one,
  // while a missing operation_id is an error.
  EXPECT_EQ(apply("operation.renamed", R"({"operation_id":"none"})"), "applied");
  EXPECT_EQ(apply("operation.renamed", R"({"operation_id":"a"})"), "event payload has no name");
  EXPECT_EQ(apply("operation.renamed", R"({"name":"x"})"), "event payload has no operation_id");
  // A name that is not a string is taken as its JSON text, so 42 becomes "42".
  EXPECT_EQ(apply("operation.renamed", R"({"operation_id":"a","name":42})"), "applied");
  EXPECT_EQ(state.operations[0].name, "42");
  EXPECT_EQ(state.operations[2].name, "");  // the first match only

  // Flags are read loosely: "TRUE " counts as true despite its case and trailing blank, and 0
  // counts as false. The effective_enabled map is keyed by operation id, so one event can change
  // operations other than its own.
  EXPECT_EQ(apply("operation.enabled.changed", R"({"operation_id":"b","enabled":"TRUE ","effective_enabled":{"a":0,"b":true}})"),
            "applied");
  EXPECT_TRUE(state.operations[1].enabled);
  EXPECT_TRUE(state.operations[1].effective_enabled);
  // Both flags are set first so that the next event has something to clear. It names no existing
  // operation, yet its map is applied, and to both entries with id a.
  state.operations[0].effective_enabled = state.operations[2].effective_enabled = true;
  EXPECT_EQ(apply("operation.enabled.changed", R"({"operation_id":"none","effective_enabled":{"a":0}})"), "applied");
  EXPECT_FALSE(state.operations[0].effective_enabled);
  EXPECT_FALSE(state.operations[2].effective_enabled);

  EXPECT_EQ(apply("operation.surface.changed", R"({"operation_id":"a","surface_attached":1})"), "applied");
  EXPECT_TRUE(state.operations[0].surface_attached);
  // An absent flag is read as false and is not an error.
  EXPECT_EQ(apply("operation.image.changed", R"({"operation_id":"a"})"), "applied");
  EXPECT_FALSE(state.operations[0].image_attached);

  // Here resolved is the operation's own object, not a map keyed by operation id as in the group
  // and enabled events.
  EXPECT_EQ(apply("operation.tool_preset.changed", R"({"operation_id":"a","tool_preset_id":7,"resolved":{"f":1}})"), "applied");
  EXPECT_EQ(state.operations[0].tool_preset_id, "7");
  EXPECT_EQ(state.operations[0].resolved.dump(), R"({"f":1})");
  // An absent tool_preset_id clears the preset, but a resolved value that is not an object is
  // ignored, so {"f":1} from the previous event stays.
  EXPECT_EQ(apply("operation.tool_preset.changed", R"({"operation_id":"a","resolved":[1]})"), "applied");
  EXPECT_FALSE(state.operations[0].tool_preset_id);
  EXPECT_EQ(state.operations[0].resolved.dump(), R"({"f":1})");

  // The point is given as an array of three numbers. A null clears it, while a value of another
  // type, such as a string, fails the event.
  EXPECT_EQ(apply("operation.entry_point.changed", R"({"operation_id":"a","entry_point":[1,2,3]})"), "applied");
  EXPECT_EQ(state.operations[0].entry_point, (Vec3{1, 2, 3}));
  EXPECT_EQ(apply("operation.entry_point.changed", R"({"operation_id":"a","entry_point":"x"})"),
            "malformed event payload for Vec3: invalid type: string \"x\", expected struct Vec3");
  EXPECT_EQ(apply("operation.entry_point.changed", R"({"operation_id":"a","entry_point":null})"), "applied");
  EXPECT_FALSE(state.operations[0].entry_point);

  EXPECT_EQ(apply("operation.entry_strategy.changed", R"({"operation_id":"a","op_entry_strategy":{"type":"ramp","ramp_angle":3}})"),
            "applied");
  EXPECT_EQ(state.operations[0].op_entry_strategy, (EntryStrategyDto{"ramp", 3.0}));
  EXPECT_EQ(apply("operation.entry_strategy.changed", R"({"operation_id":"a","op_entry_strategy":5})"),
            "malformed event payload for EntryStrategyDto: invalid type: integer `5`, expected struct EntryStrategyDto");

  // Both fields are filled directly so the target events below can show which of them they leave
  // alone.
  state.operations[0].islands = {PathRefDto{"p", "q"}};
  state.operations[0].edge = PathRefDto{"p", "e"};
  // For a target event an absent key means no change and null clears the edge: islands is not in
  // the payload and keeps its one entry.
  EXPECT_EQ(apply("operation.target.changed", R"({"operation_id":"a","edge":null})"), "applied");
  EXPECT_FALSE(state.operations[0].edge);
  EXPECT_EQ(state.operations[0].islands.size(), 1u);
  // Null does not clear islands, since a sequence is expected; only an empty array does.
  EXPECT_EQ(apply("operation.target.changed", R"({"operation_id":"a","edge":{"part_id":"p","path_id":"e"},"islands":null})"),
            "malformed event payload for PathRefDto: invalid type: null, expected a sequence");
  EXPECT_EQ(apply("operation.target.changed", R"({"operation_id":"a","islands":[]})"), "applied");
  EXPECT_TRUE(state.operations[0].islands.empty());

  EXPECT_EQ(apply("operation.tabs.changed", R"({"operation_id":"a","tabs":{"mode":"auto","count":4}})"), "applied");
  ASSERT_TRUE(state.operations[0].tabs);
  EXPECT_EQ(state.operations[0].tabs->count, 4);
  // An absent tabs key clears the tabs, the opposite of a target event, where an absent key keeps
  // the old value.
  EXPECT_EQ(apply("operation.tabs.changed", R"({"operation_id":"a"})"), "applied");
  EXPECT_FALSE(state.operations[0].tabs);
  EXPECT_EQ(apply("operation.tabs.changed", R"({"operation_id":"a","tabs":"x"})"),
            "malformed event payload for TabsSpecDto: invalid type: string \"x\", expected struct TabsSpecDto");

  EXPECT_EQ(apply("operation.selector.changed", R"({"operation_id":"a","selector":{"name_include":"x"}})"), "applied");
  ASSERT_TRUE(state.operations[0].selector);
  EXPECT_EQ(apply("operation.selector.changed", R"({"operation_id":"a","selector":null})"), "applied");
  EXPECT_FALSE(state.operations[0].selector);

  EXPECT_EQ(apply("operation.properties.changed", R"({"operation_id":"a","properties":{"depth":3}})"), "applied");
  EXPECT_EQ(state.operations[0].properties.dump(), R"({"depth":3})");
}

TEST(OperationEvents, WhoClaimsWhat) {
  ProjectStateDto state = state_of(ops({"a"}));
  const ProjectStateDto before = state;
  // Matching is on the exact type and is case-sensitive: the plural "operations." event and
  // "operation.Created" are both left to others.
  for (const char* type : {"operations.properties.changed", "path.renamed", "group.created", "operation.Created"}) {
    auto result = apply_operation_event(state, type, json(R"({"operation_id":"a"})"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Reduced::NotHandled) << type;
  }
  for (const char* type : {"operation.properties.changed", "group.renamed"}) {
    auto result = apply_operations_properties_event(state.operations, type, json("{}"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Reduced::NotHandled) << type;
  }
  // The type is judged before the payload, so {} causes no decoding error here. Ending in
  // "group.created" is not enough for path_group.created to be claimed.
  for (const char* type : {"operation.created", "path_group.created"}) {
    auto result = apply_group_event(state, type, json("{}"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Reduced::NotHandled) << type;
  }
  // A reducer that declines an event must leave the state untouched, so that another can be tried
  // on it.
  EXPECT_EQ(state, before);
  // The individual reducers decline quietly; reduce_project_event turns an event that none of them
  // handles into an error of kind Invalid, where a bad payload gives Protocol.
  auto unknown = reduce_project_event(state, "operation.exploded", json("{}"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), CamError::Kind::Invalid);
  EXPECT_EQ(unknown.error().text(), "unhandled event: operation.exploded");
}

TEST(OperationsPropertiesEvent, ChangesInOrder) {
  std::vector<OperationDto> list = ops({"a", "b"});
  ProjectStateDto state;
  // A payload without changes is a success that does nothing.
  EXPECT_EQ(failure(apply_operations_properties_event(list, "operations.properties.changed", json("{}"))), "applied");
  // Changes are applied one by one, so the first is already in the list when the second fails for
  // want of an operation_id.
  EXPECT_EQ(failure(apply_operations_properties_event(
                list, "operations.properties.changed",
                json(R"({"changes":[{"operation_id":"a","properties":{"x":1}},{"properties":{"y":2}}]})"))),
            "event payload has no operation_id");
  EXPECT_EQ(list[0].properties.dump(), R"({"x":1})");  // the caller drops this copy
  // An unknown id is skipped without ending the loop, so the change to b after it still applies.
  EXPECT_EQ(failure(apply_operations_properties_event(
                list, "operations.properties.changed",
                json(R"({"changes":[{"operation_id":"none","properties":{"x":1}},{"operation_id":"b","properties":{"y":2}}]})"))),
            "applied");
  EXPECT_EQ(list[1].properties.dump(), R"({"y":2})");
}

TEST(GroupEvents, CreatedRenamedDeleted) {
  ProjectStateDto state = state_of(ops({"G", "A<G", "E"}), {"G"});
  auto apply = [&](const char* type, const char* payload) { return failure(apply_group_event(state, type, json(payload))); };
  // The node is decoded before the group, so a payload without one fails on OperationDto even
  // though its group is present. An array payload has no node either and fails the same way.
  EXPECT_EQ(apply("group.created", R"({"group":{"id":"H","type":"g"}})"),
            "malformed event payload for OperationDto: invalid type: null, expected struct OperationDto");
  EXPECT_EQ(apply("group.created", "[]"),
            "malformed event payload for OperationDto: invalid type: null, expected struct OperationDto");
  EXPECT_EQ(apply("group.created", R"({"node":{"id":"H","type":"g","name":"h","parent_group_id":"G"},"group":"x"})"),
            "malformed event payload for GroupDto: invalid type: string \"x\", expected struct GroupDto");
  // The failed event had a valid node but a bad group. Both are decoded before either is stored,
  // which the single H in the order checked below confirms for the operation list.
  EXPECT_EQ(state.groups.size(), 1u);
  EXPECT_EQ(apply("group.created", R"({"node":{"id":"H","type":"g","name":"h","parent_group_id":"G"},"group":{"id":"H","type":"g","child_ids":["junk"]}})"),
            "applied");
  EXPECT_EQ(ids(state.operations), "G,A,H,E");
  // The payload's child_ids, "junk", does not survive the rebuild: G gets A and H from their
  // parent links and H gets nothing.
  rebuild_group_children(state);
  EXPECT_EQ(state.groups[0].child_ids, (std::vector<std::string>{"A", "H"}));
  EXPECT_TRUE(state.groups[1].child_ids.empty());

  // The name is checked before group_id, so an empty payload reports the name.
  EXPECT_EQ(apply("group.renamed", "{}"), "event payload has no name");
  EXPECT_EQ(apply("group.renamed", R"({"name":"n"})"), "event payload has no group_id");
  EXPECT_EQ(apply("group.renamed", R"({"name":42,"group_id":"H"})"), "applied");
  // The name is kept on the group's node in operations; index 2 is H.
  EXPECT_EQ(state.operations[2].name, "42");
  // Only an absent name is an error; a null one becomes the text "null".
  EXPECT_EQ(apply("group.renamed", R"({"name":null,"group_id":"H"})"), "applied");
  EXPECT_EQ(state.operations[2].name, "null");

  EXPECT_EQ(apply("group.deleted", R"({"group_id":"none"})"), "applied");
  EXPECT_EQ(ids(state.operations), "G,A,H,E");
  // Deleting a group removes its node and its GroupDto but keeps its contents. Only the operations
  // listed as detached lose their parent link.
  EXPECT_EQ(apply("group.deleted", R"({"group_id":"G","detached_operation_ids":["A"]})"), "applied");
  EXPECT_EQ(ids(state.operations), "A,H,E");
  EXPECT_FALSE(state.operations[0].parent_group_id);
  EXPECT_EQ(state.operations[1].parent_group_id, "G");  // not detached: still names it
  ASSERT_EQ(state.groups.size(), 1u);
  EXPECT_EQ(state.groups[0].id, "H");
  // A has no parent now and H still names the deleted G, so neither counts as a child of H, the
  // one group left.
  rebuild_group_children(state);
  EXPECT_TRUE(state.groups[0].child_ids.empty());
}

// Scalar group properties are converted where possible instead of failing the event, and an absent
// key keeps the old value.
TEST(GroupEvents, PropertiesTable) {
  struct Case {
    const char* properties;
    const char* expect;  // the patched group's fields as text
  };
  // Fields print in the order preset, feed rate, rpm, spring pass, expanded, lead radius, each
  // followed by a blank, with "-" for an unset one. The starting values give "t 1 2 1 1 3 ".
  auto describe = [](const GroupDto& g) {
    std::ostringstream out;
    auto opt = [&](const auto& v) {
      if (v)
        out << *v;
      else
        out << "-";
      out << " ";
    };
    opt(g.tool_preset_id);
    opt(g.h_feed_rate);
    opt(g.rpm);
    opt(g.spring_pass);
    out << g.expanded << " ";
    opt(g.lead_radius);
    return out.str();
  };
  // Text is trimmed and parsed, so " 1500.5 " gives 1500.5, but "abc" gives 0. For rpm, 3000000000
  // is above the signed 32-bit limit and 12000.0 is no integer, so both become 0. Null unsets an
  // optional field, while expanded, which cannot be unset, becomes false.
  for (const Case& c : {
           Case{R"({})", "t 1 2 1 1 3 "},
           Case{R"({"rpm":"12000"})", "t 1 12000 1 1 3 "},
           Case{R"({"rpm":3000000000})", "t 1 0 1 1 3 "},
           Case{R"({"rpm":12000.0})", "t 1 0 1 1 3 "},
           Case{R"({"rpm":null})", "t 1 - 1 1 3 "},
           Case{R"({"h_feed_rate":" 1500.5 "})", "t 1500.5 2 1 1 3 "},
           Case{R"({"h_feed_rate":"abc"})", "t 0 2 1 1 3 "},
           Case{R"({"h_feed_rate":true})", "t 1 2 1 1 3 "},
           Case{R"({"expanded":null,"spring_pass":null})", "t 1 2 - 0 3 "},
           Case{R"({"spring_pass":"TRUE"})", "t 1 2 1 1 3 "},
           Case{R"({"spring_pass":"yes"})", "t 1 2 0 1 3 "},
           Case{R"({"tool_preset_id":5,"lead_radius":null})", "5 1 2 1 1 - "},
       }) {
    ProjectStateDto state = state_of(ops({"G"}), {"G", "other"});
    // state_of has already made both groups and none is added afterwards, so this reference stays
    // valid while the fields are set.
    GroupDto& group = state.groups[0];
    group.tool_preset_id = "t";
    group.h_feed_rate = 1.0;
    group.rpm = 2;
    group.spring_pass = true;
    group.expanded = true;
    group.lead_radius = 3.0;
    // The second group gets the same values under another id, so a patch that reached more than
    // the named group would show up as a difference.
    state.groups[1] = group;
    state.groups[1].id = "other";
    const GroupDto untouched = state.groups[1];
    std::string payload = std::string(R"({"group_id":"G","properties":)") + c.properties + "}";
    ASSERT_EQ(failure(apply_group_event(state, "group.properties.changed", json(payload.c_str()))), "applied");
    EXPECT_EQ(describe(state.groups[0]), c.expect) << c.properties;
    EXPECT_EQ(state.groups[1], untouched);
  }
  ProjectStateDto state = state_of(ops({"G", "a"}), {"G"});
  EXPECT_EQ(failure(apply_group_event(state, "group.properties.changed", json(R"({"properties":{}})"))),
            "event payload has no group_id");
  // Nested objects are decoded strictly: a 5 for entry_strategy fails the event, although a number
  // given for a text field such as tool_preset_id is converted.
  EXPECT_EQ(failure(apply_group_event(state, "group.properties.changed",
                                      json(R"({"group_id":"G","properties":{"entry_strategy":5}})"))),
            "malformed event payload for EntryStrategyDto: invalid type: integer `5`, expected struct EntryStrategyDto");
  // With no matching group the properties are not applied, and even an array passes, but the
  // resolved map still reaches operation a at index 1.
  EXPECT_EQ(failure(apply_group_event(state, "group.properties.changed",
                                      json(R"({"group_id":"none","properties":[1],"resolved":{"a":{"f":2}}})"))),
            "applied");
  EXPECT_EQ(state.operations[1].resolved.dump(), R"({"f":2})");
}

}  // namespace
}  // namespace kolvo::cam_client
