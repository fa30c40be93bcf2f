// Layers and groups, the object store, the straight-edged types, the
// descriptor calls and the buffered writer.
#include "vec_testkit.h"

#include <cmath>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace objects_test {

using namespace vt;

namespace {

// ---- layers and groups --------------------------------------------------------

TEST(VectorLayers, NamesAreUniqueAndRenamedWithAccumulatingSuffixes) {
    Drawing d;
    EventLog log;
    log.Attach(&d);
    // The spelling in the next descriptor differs only in case and is still refused, so layer
    // names are compared without regard to case. The refused add is reported to the callback too,
    // with the failing status in the event.
    _VECTORLAYERDESC a = LayerDesc("Walls");
    ASSERT_EQ(Y_VecAddLayer(&d, &a, nullptr, 0), YX_OK);
    _VECTORLAYERDESC b = LayerDesc("walls");
    EXPECT_EQ(Y_VecAddLayer(&d, &b, nullptr, 0), YX_ERR_VEC_LAYER_EXISTS);
    EXPECT_EQ(log.seen.back().code, VECTOREVENT_ADDLAYER);
    EXPECT_EQ(log.seen.back().status, YX_ERR_VEC_LAYER_EXISTS);
    // Each round asks for "Walls" again. The first gets "Walls0"; in the second that name is taken
    // as well, and the next digit is put behind it, giving "Walls01" and not "Walls1". The name
    // chosen is written back into the caller's descriptor.
    const char *want[] = {"Walls0", "Walls01"};
    for (const char *w : want) {
        _VECTORLAYERDESC c = LayerDesc("Walls");
        ASSERT_EQ(Y_VecAddLayer(&d, &c, nullptr, VECTOR_FLAGS_RENAME_DUPLICATES), YX_OK);
        EXPECT_STREQ(c.szName, w);
    }
    // Forty characters are as many as a name keeps here. To make room for the suffix the second
    // copy loses its last character: 39 times x, then "0".
    const std::string forty(40, 'x');
    for (int k = 0; k < 2; ++k) {
        _VECTORLAYERDESC c = LayerDesc(forty.c_str());
        ASSERT_EQ(Y_VecAddLayer(&d, &c, nullptr, VECTOR_FLAGS_RENAME_DUPLICATES), YX_OK);
        EXPECT_EQ(std::string(c.szName), k ? forty.substr(0, 39) + "0" : forty);
    }
    _VECTORLAYER found;
    ASSERT_EQ(Y_VecGetLayerByName(&d, "WALLS01", &found), YX_OK);
    // Layers are numbered from 0 in the order they were added: "Walls" 0, "Walls0" 1, "Walls01" 2.
    // The refused "walls" took no slot. The unary plus hands the macro a copy of the value, so no
    // reference to the structure's field is bound.
    EXPECT_EQ(+found.nIndex, 2);
    // a layer and a group may share a name; renaming onto a taken name fails
    _VECTORGROUPDESC g = GroupDesc("Walls");
    EXPECT_EQ(Y_VecAddGroup(&d, &g, nullptr, 0), YX_OK);
    _VECTORLAYERDESC r = LayerDesc("walls0");
    // "found" is the layer "Walls01", and the name asked for belongs to layer 1 in another case.
    // Setting a layer applies the same comparison as adding one.
    EXPECT_EQ(Y_VecSetLayer(&d, &found, &r), YX_ERR_VEC_LAYER_EXISTS);
    r = LayerDesc("Roof", 0, 1, 7);
    EXPECT_EQ(Y_VecSetLayer(&d, &found, &r), YX_OK);
    _VECTORLAYERDESC back;
    Y_VecGetLayer(&d, &found, &back);
    EXPECT_STREQ(back.szName, "Roof");
    EXPECT_EQ(+back.bLocked, 1);
    EXPECT_EQ(+back.nUserTag, 7);
}

// Three layers fill slots 0 to 2 and the middle one is made active, so its deletion has to move
// the active layer, make the old reference invalid and leave a gap for the next layer added.
TEST(VectorLayers, DeletingMovesTheActiveLayerAndSlotsAreReused) {
    Drawing d;
    _VECTORLAYER l[3];
    for (int i = 0; i < 3; ++i) {
        _VECTORLAYERDESC desc = LayerDesc(std::to_string(i).c_str());
        Y_VecAddLayer(&d, &desc, &l[i], 0);
    }
    // The active layer must be the one deleted, or the fall back to layer 0 below would not be
    // seen.
    Y_VecSetActiveLayer(&d, &l[1]);
    ASSERT_EQ(Y_VecDeleteLayer(&d, &l[1]), YX_OK);
    _VECTORLAYER active;
    ASSERT_EQ(Y_VecGetActiveLayer(&d, &active), YX_OK);
    EXPECT_EQ(+active.nIndex, 0);
    EXPECT_EQ(Y_VecDeleteLayer(&d, &l[1]), YX_ERR_VEC_LAYER_NOT_FOUND) << "a deleted layer is not found";
    _VECTORLAYERDESC desc;
    EXPECT_EQ(Y_VecGetLayer(&d, &l[1], &desc), YX_ERR_VEC_LAYER_NOT_FOUND);
    _VECTORLINE line = Line(P(0, 0), P(1, 1));
    // The reference still carries index 1, but the slot is free at this point. Once a new layer
    // takes that slot the index is valid again, so these checks have to come before the next add.
    EXPECT_EQ(Y_VecAddObject(&d, &l[1], VECTOR_LINE, &line, nullptr), YX_ERR_VEC_LAYER_NOT_FOUND);
    _VECTORLAYER again;
    desc = LayerDesc("new");
    Y_VecAddLayer(&d, &desc, &again, 0);
    EXPECT_EQ(+again.nIndex, 1) << "the freed slot is reused";
    _VECTORLAYER second;
    // With slot 1 filled again all three slots are live, so position 2 and slot index 2 name the
    // same layer.
    ASSERT_EQ(Y_VecGetLayerByIndex(&d, 2, &second), YX_OK);
    EXPECT_EQ(+second.nIndex, 2);
    Y_VecDeleteLayer(&d, &l[0]);
    // "again" sits in slot 1, where l[1] used to be. With the third deletion no layer is left, and
    // the active index becomes -1 instead of pointing at a freed slot.
    Y_VecDeleteLayer(&d, &again);
    Y_VecDeleteLayer(&d, &l[2]);
    EXPECT_EQ(Y_VecGetActiveLayer(&d, &active), YX_ERR_VEC_LAYER_NOT_FOUND);
    EXPECT_EQ(+d->nActiveLayer, -1);
}

TEST(VectorLayers, LocksGuardLayersAndDrawings) {
    Drawing d;
    EventLog log;
    const _VECTORLAYER l = ActiveLayer(&d);
    // The line has to go in before the layer is locked, because a locked layer takes no new
    // objects, as the add further down shows.
    _VECTOROBJECT o = AddLine(&d, P(0, 0), P(1, 1), &l);
    _VECTORLAYERDESC desc = LayerDesc("L", 1, 1);
    ASSERT_EQ(Y_VecSetLayer(&d, &l, &desc), YX_OK);
    // The log is attached after the layer was set, so whatever it holds afterwards can only come
    // from the refused calls.
    log.Attach(&d);
    EXPECT_EQ(Y_VecEmptyLayer(&d, &l), YX_ERR_VEC_LAYER_LOCKED);
    EXPECT_TRUE(log.seen.empty()) << "no event for a locked layer";
    EXPECT_EQ(Y_VecSelectObject(&d, &o, 1), YX_ERR_VEC_LAYER_LOCKED);
    EXPECT_EQ(Y_VecDeleteObject(&d, &o, 0), YX_ERR_VEC_LAYER_LOCKED);
    _VECTORLINE line = Line(P(0, 0), P(1, 1));
    EXPECT_EQ(Y_VecAddObject(&d, &l, VECTOR_LINE, &line, nullptr), YX_ERR_VEC_LAYER_LOCKED);
    // a locked layer of a locked drawing takes a copy with flag 0x20
    Drawing src;
    const _VECTORLAYER sl = ActiveLayer(&src);
    AddLine(&src, P(2, 2), P(3, 3), &sl);
    Y_VecSetLocked(&d, 1);
    // Both the drawing and its layer are locked here, and the answer names the drawing's lock. The
    // flag in the next call gets past both.
    EXPECT_EQ(Y_VecCopyLayer(&d, &l, &src, &sl, 0), YX_ERR_VEC_LOCKED);
    EXPECT_EQ(Y_VecCopyLayer(&d, &l, &src, &sl, VECTOR_FLAGS_IGNORE_LOCKS), YX_OK);
    Y_VecGetLayer(&d, &l, &desc);
    EXPECT_EQ(+desc.bLocked, 0) << "the destination takes the source's lock";
    // One line was there before and one was copied: without the replace flag a copy adds to what
    // the layer holds.
    EXPECT_EQ(Objects(&d).size(), 2u);
    EXPECT_EQ(Y_VecEmpty(&d), YX_ERR_VEC_LOCKED);
    // The drawing is still locked, yet a null descriptor is answered with the parameter error, so
    // arguments are checked before the lock.
    EXPECT_EQ(Y_VecAddGroup(&d, nullptr, nullptr, 0), YX_ERR_PARAMETER);
    _VECTORGROUPDESC g = GroupDesc("g");
    EXPECT_EQ(Y_VecAddGroup(&d, &g, nullptr, 0), YX_ERR_VEC_LOCKED);
    Y_VecSetLocked(&d, 0);
}

// Two lines go into a group and none into a layer. The test then looks at the group's stored
// extent and at which calls count such objects.
TEST(VectorGroups, ExtentGrowsAndGroupObjectsStayOutOfWalks) {
    Drawing d;
    _VECTORGROUPDESC gd = GroupDesc("Block");
    _VECTORGROUP g;
    ASSERT_EQ(Y_VecAddGroup(&d, &gd, &g, 0), YX_OK);
    _VECTORLINE a = Line(P(0, 0), P(2, 1)), b = Line(P(-1, 5), P(1, 4, 3));
    _VECTOROBJECT oa, ob;
    ASSERT_EQ(Y_VecAddObjectToGroup(&d, &g, VECTOR_LINE, &a, &oa), YX_OK);
    // An object belongs either to a layer or to a group, and the index of the other one is -1.
    // Calls that take a reference rely on this to find the container.
    EXPECT_EQ(+oa.nLayerIndex, -1);
    EXPECT_EQ(+oa.nGroupIndex, +g.nIndex);
    ASSERT_EQ(Y_VecAddObjectToGroup(&d, &g, VECTOR_LINE, &b, &ob), YX_OK);
    const _VECTORARRAY &groups = d->Groups;
    // The group's record is read as raw bytes. The offsets 93 and 121 lie 28 bytes apart, the size
    // copied for one point, and memcpy is used because they are not aligned for a double.
    const uint8_t *rec = static_cast<const uint8_t *>(Y_VecArrayGet(&groups, g.nIndex));
    _VECTORPOINT lo, hi;
    std::memcpy(&lo, rec + 93, 28);
    std::memcpy(&hi, rec + 121, 28);
    // The extent covers both lines in each axis on its own: x is the least of 0, 2, -1 and 1, the
    // upper y is 5 from the second line's start, and the upper z is 3 from its end.
    EXPECT_EQ(+lo.x, -1);
    EXPECT_EQ(+lo.y, 0);
    EXPECT_EQ(+hi.y, 5);
    EXPECT_EQ(+hi.z, 3);
    EXPECT_TRUE(Objects(&d).empty());
    EXPECT_EQ(Y_VecIsEmpty(&d), 1) << "objects held only by groups do not count";
    int n = 0;
    // The callback counts through the user pointer. The comma expression then answers 1, which
    // lets the walk go on.
    Y_VecEnumObjectsInGroup(
        &d, &g, [](_VECTORHANDLE *, _VECTOROBJECT *, void *u) { return ++*static_cast<int *>(u), 1; }, &n, 0);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(Y_VecDeleteGroup(&d, &g), YX_OK);
    EXPECT_EQ(Y_VecGetGroupCount(&d), 0);
    EXPECT_EQ(Y_VecAddObjectToGroup(&d, &g, VECTOR_LINE, &a, nullptr), YX_ERR_VEC_GROUP_NOT_FOUND);
    // The reference has layer index -1 and the index of the deleted group. The group is looked up
    // before the object, so the error names the group.
    _VECTOROBJECT stale = oa;
    EXPECT_EQ(Y_VecDeleteObject(&d, &stale, 0), YX_ERR_VEC_GROUP_NOT_FOUND);
    // Deleting the group released its members together with their vertices.
    EXPECT_TRUE(Vertices(&d).empty());
}

// The same group is copied twice, the second time with the replace flag, so the final count tells
// replacing from adding: two objects if the first copy was dropped, four if it stayed.
TEST(VectorGroups, CopyAndEnumeration) {
    Drawing src, dst;
    _VECTORGROUPDESC gd = GroupDesc("B");
    _VECTORGROUP g, h;
    Y_VecAddGroup(&src, &gd, &g, 0);
    _VECTORLINE a = Line(P(0, 0), P(2, 1));
    Y_VecAddObjectToGroup(&src, &g, VECTOR_LINE, &a, nullptr);
    Y_VecAddObjectToGroup(&src, &g, VECTOR_LINE, &a, nullptr);
    Y_VecAddGroup(&dst, &gd, &h, 0);
    ASSERT_EQ(Y_VecCopyGroup(&dst, &h, &src, &g, 0), YX_OK);
    ASSERT_EQ(Y_VecCopyGroup(&dst, &h, &src, &g, VECTOR_FLAGS_REPLACE), YX_OK);
    int n = 0;
    Y_VecEnumObjectsInGroup(
        &dst, &h, [](_VECTORHANDLE *, _VECTOROBJECT *, void *u) { return ++*static_cast<int *>(u), 1; }, &n, 0);
    EXPECT_EQ(n, 2);
    int visited = 0;
    // The walk returns the callback's own answer, here 5, which lets a caller pass a result out of
    // the enumeration.
    EXPECT_EQ(Y_VecEnumGroups(
                  &dst, [](_VECTORHANDLE *, _VECTORGROUP *, void *u) { return ++*static_cast<int *>(u), 5; },
                  &visited),
              5);
    EXPECT_EQ(visited, 1) << "stops at the first answer other than 1";
    _VECTORGROUP byName;
    // Group names are also compared without regard to case: the group was added as "B".
    EXPECT_EQ(Y_VecGetGroupByName(&dst, "b", &byName), YX_OK);
    EXPECT_EQ(Y_VecGetGroupByName(&dst, "c", &byName), YX_ERR_VEC_GROUP_NOT_FOUND);
}

// ---- objects --------------------------------------------------------------------

TEST(VectorObjects, AddNeedsAnActiveOrExistingLayer) {
    Drawing d;
    EventLog log;
    log.Attach(&d);
    _VECTORLINE line = Line(P(0, 0), P(1, 1));
    // A null layer means the active layer. The drawing has no layer yet, so the add fails, and it
    // does so before an event is sent.
    EXPECT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &line, nullptr), YX_ERR_VEC_LAYER_NOT_FOUND);
    EXPECT_TRUE(log.seen.empty());
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT o;
    EXPECT_EQ(Y_VecAddObject(&d, nullptr, 18, &line, &o), YX_ERR_VEC_BAD_TYPE);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &line, &o), YX_OK);
    // The reference handed out is the common head of an object. Its size is 32 whatever the type,
    // not the size of the line descriptor that was passed.
    EXPECT_EQ(+o.nSize, 32);
    EXPECT_EQ(+o.nLayerIndex, +l.nIndex);
    EXPECT_EQ(+o.nGroupIndex, -1);
    EXPECT_EQ(+o.nROP, 13);
    _VECTOROBJECT head;
    // Type 0 asks for the head alone, so a caller can learn an object's type before choosing the
    // descriptor to read it into.
    ASSERT_EQ(Y_VecGetObject(&d, &o, 0, &head), YX_OK);
    EXPECT_EQ(+head.nSize, 32);
    EXPECT_EQ(+head.nType, VECTOR_LINE);
    _VECTORRECTANGLE wrong{};
    EXPECT_EQ(Y_VecGetObject(&d, &o, VECTOR_RECTANGLE, &wrong), YX_ERR_VEC_BAD_TYPE)
        << "another type's layout is never read into";
    // a descriptor whose head names another type is stored as the type passed
    _VECTORLINE liar = Line(P(0, 0), P(1, 1));
    liar.Object.nType = VECTOR_POLYLINE;
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &liar, &o), YX_OK);
    EXPECT_EQ(+o.nType, VECTOR_LINE);
}

// One good reference is altered field by field, and get, delete, select and set must all answer
// alike for each variant.
TEST(VectorObjects, DeletedObjectsAndStaleReferencesAreNotFound) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT o = AddLine(&d, P(0, 0), P(1, 1), &l);
    ASSERT_EQ(Y_VecDeleteObject(&d, &o, 0), YX_OK);
    _VECTORLINE got;
    // The container is resolved before the object. Object 0 is already deleted, yet with layer 9
    // the answer is that the layer was not found. Index 50 lies past the end and -4 before the
    // start, and both count as an object that does not exist.
    struct Case {
        int32_t index, layer, group;
        int want;
    } cases[] = {{o.nIndex, l.nIndex, -1, YX_ERR_VEC_OBJECT_NOT_FOUND}, {50, l.nIndex, -1, YX_ERR_VEC_OBJECT_NOT_FOUND},
                 {0, 9, -1, YX_ERR_VEC_LAYER_NOT_FOUND}, {0, -1, 3, YX_ERR_VEC_GROUP_NOT_FOUND},
                 {-4, l.nIndex, -1, YX_ERR_VEC_OBJECT_NOT_FOUND}};
    for (const auto &c : cases) {
        // Each round starts from a copy of the original reference, so a change made for one case
        // cannot leak into the next.
        _VECTOROBJECT r = o;
        r.nIndex = c.index;
        r.nLayerIndex = c.layer;
        r.nGroupIndex = c.group;
        EXPECT_EQ(Y_VecGetObject(&d, &r, VECTOR_LINE, &got), +c.want) << c.index << " " << c.layer;
        EXPECT_EQ(Y_VecDeleteObject(&d, &r, 0), +c.want);
        EXPECT_EQ(Y_VecSelectObject(&d, &r, 1), +c.want);
        EXPECT_EQ(Y_VecSetObject(&d, &r, VECTOR_LINE, &got), +c.want);
    }
}

// The callback refuses the change once and lets it pass the second time. The new descriptor
// differs in the head fields as well as in the points, so a set that wrote the head before asking
// would show.
TEST(VectorObjects, ARefusedSetLeavesTheObjectUnchanged) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT o = AddLine(&d, P(0, 0), P(1, 1), &l);
    EventLog log;
    log.Attach(&d);
    // Answer 0 to the set event refuses it, and Y_VecSetObject passes that 0 on as its own result.
    // Other events get 1 and proceed.
    log.answer = [](const _VECTOREVENT &e, int) { return e.nEvent == VECTOREVENT_SETOBJECT ? 0 : 1; };
    _VECTORLINE change = Line(P(5, 5), P(6, 6));
    change.Object.dwFlags = VECTOR_OBJECT_HIDDEN;
    change.Object.nROP = VECTOR_R2_XORPEN;
    change.Object.dwUserData = 42;
    EXPECT_EQ(Y_VecSetObject(&d, &o, VECTOR_LINE, &change), 0);
    _VECTORLINE got;
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_LINE, &got), YX_OK);
    EXPECT_EQ(+got.Object.dwFlags, 0u);
    EXPECT_EQ(+got.Object.nROP, 13);
    EXPECT_EQ(+got.Object.dwUserData, 0u);
    EXPECT_EQ(+got.Point[0].x, 0);
    // Without an answer function the log accepts everything, so the same descriptor now goes
    // through.
    log.answer = nullptr;
    ASSERT_EQ(Y_VecSetObject(&d, &o, VECTOR_LINE, &change), YX_OK);
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_LINE, &got), YX_OK);
    EXPECT_EQ(+got.Object.dwUserData, 42u);
    EXPECT_EQ(+got.Point[1].x, 6);
    EXPECT_EQ(Vertices(&d).size(), 2u) << "the old vertices are given back";
}

// Setting an object to what it already is must leave the reference counts balanced. A missed
// release or an extra one would show in the comparison of the two vertex lists.
TEST(VectorObjects, SettingEqualPointsAndPensChangesNoPool) {
    Drawing d;
    // The mode is written straight into the drawing's data. That is enough while the drawing is
    // empty, because there are no stored objects to convert.
    d->nBindVertices = VECTOR_BIND_VERTICES;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT o = AddLine(&d, P(0, 0), P(1, 1), &l);
    const auto before = Vertices(&d);
    _VECTORLINE same = Line(P(0, 0), P(1, 1));
    // The size field differs from the stored pen's while the rest of the pen is equal. The pool
    // must still find the existing entry, so the live count stays at 1.
    same.Pen.nSize = 99;
    ASSERT_EQ(Y_VecSetObject(&d, &o, VECTOR_LINE, &same), YX_OK);
    const auto after = Vertices(&d);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(+after[i].nRefCount, +before[i].nRefCount);
    EXPECT_EQ(+d->Geometry.Pens.nLive, 1);
}

// Deletion without an object reference works on the objects in layers. The first half limits it by
// selection, the second lets the callback spare one object.
TEST(VectorObjects, DeleteAllHonoursSelectionAndSkips) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    std::vector<_VECTOROBJECT> o;
    for (int i = 0; i < 3; ++i) o.push_back(AddLine(&d, P(i, 0), P(i, 1), &l));
    _VECTORGROUPDESC gd = GroupDesc("g");
    _VECTORGROUP g;
    Y_VecAddGroup(&d, &gd, &g, 0);
    _VECTORLINE gl = Line(P(0, 0), P(1, 0));
    // The group's line is marked selected on purpose. It must neither be deleted with the selected
    // objects nor make the later query for a selected object answer 1.
    gl.Object.dwFlags = VECTOR_OBJECT_SELECTED;
    Y_VecAddObjectToGroup(&d, &g, VECTOR_LINE, &gl, nullptr);
    Y_VecSelectObject(&d, &o[1], 1);
    EXPECT_EQ(o[1].dwFlags & 1u, 1u) << "the caller's reference follows";
    EXPECT_EQ(Y_VecIsObjectSelected(&d, nullptr), 1);
    ASSERT_EQ(Y_VecDeleteObject(&d, nullptr, VECTOR_FLAGS_SELECTED_ONLY), YX_OK);
    EXPECT_EQ(Objects(&d).size(), 2u);
    EXPECT_EQ(Y_VecIsObjectSelected(&d, nullptr), 0);
    int n = 0;
    Y_VecEnumObjectsInGroup(
        &d, &g, [](_VECTORHANDLE *, _VECTOROBJECT *, void *u) { return ++*static_cast<int *>(u), 1; }, &n, 0);
    EXPECT_EQ(n, 1) << "group members stay";
    // Two lines were left, so this makes three in the layer for the deletion that follows.
    o.push_back(AddLine(&d, P(7, 0), P(7, 1), &l));
    EventLog log;
    log.Attach(&d);
    int deletions = 0;
    // Events without an object are let through uncounted. Of the three objects the first is
    // deleted, the second answered with 2 and therefore kept, and the third deleted, which leaves
    // one. The overall status tells the caller that something was skipped.
    log.answer = [&](const _VECTOREVENT &e, int) {
        if (e.nEvent != VECTOREVENT_DELETEOBJECT || !e.pObject) return 1;
        return ++deletions == 2 ? 2 : 1;
    };
    EXPECT_EQ(Y_VecDeleteObject(&d, nullptr, 0), YX_VEC_SKIPPED);
    EXPECT_EQ(Objects(&d).size(), 1u);
}

TEST(VectorObjects, WalksSkipExcludedAndStopOnAnswer) {
    Drawing d;
    // A walk that meets no object returns 1. The callback would have answered 7, so the result
    // also shows that it was not called.
    EXPECT_EQ(Y_VecEnumObjects(&d, [](_VECTORHANDLE *, _VECTOROBJECT *, void *) { return 7; }, nullptr, 0), 1);
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTORLINE ex = Line(P(0, 0), P(1, 1));
    // The excluded line takes index 0 and the two ordinary ones 1 and 2. The walk passes over 0,
    // calls back for 1, gets 9 and stops, so the count is 1.
    ex.Object.dwFlags = VECTOR_OBJECT_EXCLUDED;
    Y_VecAddObject(&d, &l, VECTOR_LINE, &ex, nullptr);
    AddLine(&d, P(0, 0), P(1, 1), &l);
    AddLine(&d, P(0, 0), P(1, 1), &l);
    int n = 0;
    EXPECT_EQ(Y_VecEnumObjects(
                  &d, [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) { return ++*static_cast<int *>(u), o->nIndex == 1 ? 9 : 1; },
                  &n, 0),
              9);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Y_VecEnumObjectsInLayer(&d, nullptr, [](_VECTORHANDLE *, _VECTOROBJECT *, void *) { return 1; },
                                      nullptr, 0),
              1);
    // The drawing has a single layer, at index 0, so neither number names a layer in it.
    const _VECTORLAYER gone{8, 5};
    EXPECT_EQ(Y_VecEnumObjectsInLayer(&d, &gone, [](_VECTORHANDLE *, _VECTOROBJECT *, void *) { return 1; }, nullptr, 0),
              YX_ERR_VEC_LAYER_NOT_FOUND);
}

TEST(VectorObjects, BoxesAndInsideTests) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT o = AddLine(&d, P(0, 0), P(10, 10), &l);
    const _VECTORPOINT in1 = P(2, 2), in2 = P(5, 5), out1 = P(-1, -1), out2 = P(20, 20);
    // The corners' order picks the test. With the lower corner first the answer is 1 for the box
    // from 2 to 5, which lies within the object's 0 to 10, and 0 for the box from -1 to 20, which
    // surrounds it.
    EXPECT_EQ(Y_VecIsObjectInsideParallelogram(&d, &o, &in1, &in2, 0), 1);
    EXPECT_EQ(Y_VecIsObjectInsideParallelogram(&d, &o, &out1, &out2, 0), 0);
    EXPECT_EQ(Y_VecIsObjectInsideParallelogram(&d, &o, &out2, &out1, 0), 1) << "reversed corners: overlap";
    AddLine(&d, P(-3, 4, 2), P(1, 12), &l);
    _VECTORPOINT lo, hi;
    // A null object asks for the box around all objects. The lowest x, -3, and the highest y, 12,
    // come from the second line, and so does the z of 2.
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, nullptr, &lo, &hi, 0), YX_OK);
    EXPECT_EQ(+lo.x, -3);
    EXPECT_EQ(+hi.y, 12);
    EXPECT_EQ(+hi.z, 2);
    const _VECTORPOINT s = P(2, 2, 2);
    // The scale goes to the view and not to the stored points, so it only shows in a box asked for
    // with the transformed flag. There x 10 becomes 20, counted from the origin.
    Y_VecSetScale(&d, &s, nullptr, nullptr, 0);
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &o, &lo, &hi, VECTOR_FLAGS_VIEW_TRANSFORMED), YX_OK);
    EXPECT_EQ(+hi.x, 20);
    Drawing empty;
    // Having no objects is not an error: the box comes back as zeros.
    ASSERT_EQ(Y_VecGetObjectParallelogram(&empty, nullptr, &lo, &hi, 0), YX_OK);
    EXPECT_EQ(+hi.x, 0);
    EXPECT_EQ(Y_VecIsObjectInsideParallelogram(&empty, nullptr, &in1, &in2, 0), 0) << "no object walked";
    // window rectangles: a 100 x 100 viewport on a 100 x 100 extent
    Drawing w;
    const _VECTORLAYER wl = ActiveLayer(&w);
    _VECTOROBJECT wo = AddLine(&w, P(-10, -10), P(10, 20), &wl);
    // One drawing unit is one pixel with this extent and viewport. An x maps to x + 50, so -10 and
    // 10 land on columns 40 and 60, and a y maps to 50 - y, because rows grow downwards.
    const _VECTORPOINT e1 = P(-50, -50), e2 = P(50, 50);
    Y_VecSetParallelogram(&w, &e1, &e2);
    const RECT vp{0, 0, 100, 100};
    Y_VecSetViewport(&w, &vp);
    RECT r;
    ASSERT_EQ(Y_VecGetObjectRect(&w, &wo, &r, 0), YX_OK);
    EXPECT_EQ(+r.left, 40);
    EXPECT_EQ(+r.right, 60);
    // the front view's quarter turn is exact: y 20 and -10 land on rows 30
    // and 60, not a pixel inwards through a sine a shade below 1
    EXPECT_EQ(+r.top, 30);
    EXPECT_EQ(+r.bottom, 60);
    // For window rectangles the object has to lie within the rectangle: columns 40 to 60 fit into
    // 0 to 100, but not into the one that begins at 45.
    EXPECT_EQ(Y_VecIsObjectInsideRect(&w, &wo, &vp, 0), 1);
    const RECT small{45, 0, 100, 100};
    EXPECT_EQ(Y_VecIsObjectInsideRect(&w, &wo, &small, 0), 0);
}

// A null object applies the attributes to all objects, and a null attribute is left alone. One
// object has a brush and the other has none, which covers both sides of reading them back.
TEST(VectorObjects, AttributesReplaceThePenOfEveryObject) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT a = AddLine(&d, P(0, 0), P(1, 1), &l);
    std::vector<_VECTORPOINT> pts{P(0, 0), P(1, 0), P(1, 1)};
    _VECTORCURVECLOSED poly = Polygon(pts);
    _VECTOROBJECT b;
    Y_VecAddObject(&d, &l, VECTOR_POLYGON, &poly, &b);
    const _VECTORPEN red = Pen(0xFF, 3);
    const _VECTORBRUSH blue = Brush(0xFF0000, VECTOR_BS_HATCHED);
    const int rop = VECTOR_R2_XORPEN;
    ASSERT_EQ(Y_VecSetObjectAttributes(&d, nullptr, &rop, &red, &blue, nullptr, 0), YX_OK);
    int gotRop = 0;
    _VECTORPEN pen{};
    _VECTORBRUSH brush{};
    ASSERT_EQ(Y_VecGetObjectAttributes(&d, &b, &gotRop, &pen, &brush, nullptr), YX_OK);
    EXPECT_EQ(gotRop, VECTOR_R2_XORPEN);
    EXPECT_EQ(+pen.LogPen.lopnColor, 0xFFu);
    EXPECT_EQ(+brush.LogBrush.lbStyle, 2u);
    // The colour 7 is a marker. The call succeeds for a line but must leave the brush variable
    // untouched, so the marker has to survive.
    brush = Brush(7);
    ASSERT_EQ(Y_VecGetObjectAttributes(&d, &a, nullptr, &pen, &brush, nullptr), YX_OK);
    EXPECT_EQ(+pen.LogPen.lopnWidth.x, 3);
    EXPECT_EQ(+brush.LogBrush.lbColor, 7u) << "a line has no brush to give";
}

// ---- the straight-edged types ----------------------------------------------------

struct ExplodeCase {
    // Only used in the failure messages, to tell which row of the table went wrong.
    const char *name;
    int type;
    std::vector<_VECTORPOINT> points;
    // Filled only for polydraw rows, with one byte per point.
    std::vector<uint8_t> types;
    uint32_t flags;
    std::vector<int> pieces; // types after the outermost operation ended
};

TEST(VectorTypes, ExplodeCounts) {
    // Seven points make two Bezier segments: a start point and three more for each segment.
    const std::vector<_VECTORPOINT> seven{P(0, 0), P(1, 2), P(2, 2), P(3, 0), P(4, -2), P(5, -2), P(6, 0)};
    // Each segment flattens into eleven lines, so two segments give 22.
    const std::vector<int> lines22(22, VECTOR_LINE);
    // In the polydraw row the type 2 yields the line and the run 4, 4, 5 the one curve, while the
    // entries of type 6 yield no piece. A polydraw without any piece remains in the drawing as it
    // was.
    const ExplodeCase cases[] = {
        {"line", VECTOR_LINE, {P(0, 0), P(1, 1)}, {}, 0, {VECTOR_LINE}},
        {"vertex", VECTOR_VERTEX, {P(3, 3)}, {}, 0, {VECTOR_VERTEX}},
        {"vertex to lines", VECTOR_VERTEX, {P(3, 3)}, {}, VECTOR_FLAGS_EXPLODE_TO_LINES, {VECTOR_LINE}},
        {"rectangle", VECTOR_RECTANGLE, {P(0, 0), P(2, 1)}, {}, 0, std::vector<int>(4, VECTOR_LINE)},
        {"polyline", VECTOR_POLYLINE, {P(0, 0), P(1, 0), P(1, 1)}, {}, 0, std::vector<int>(2, VECTOR_LINE)},
        {"polygon", VECTOR_POLYGON, {P(0, 0), P(1, 0), P(1, 1)}, {}, 0, std::vector<int>(3, VECTOR_LINE)},
        {"polybezier", VECTOR_POLYBEZIER, seven, {}, 0, {VECTOR_POLYBEZIER, VECTOR_POLYBEZIER}},
        {"polybezier to lines", VECTOR_POLYBEZIER, seven, {}, VECTOR_FLAGS_EXPLODE_TO_LINES, lines22},
        {"polydraw", VECTOR_POLYDRAW, {P(0, 0), P(1, 0), P(1, 1), P(2, 1), P(3, 0), P(9, 9)}, {6, 2, 4, 4, 5, 6}, 0,
         {VECTOR_LINE, VECTOR_POLYBEZIER}},
        {"empty polydraw", VECTOR_POLYDRAW, {P(0, 0)}, {6}, 0, {VECTOR_POLYDRAW}},
    };
    for (const auto &c : cases) {
        // A new drawing per row means that the type list at the end holds nothing but the outcome
        // of this one explosion.
        Drawing d;
        const _VECTORLAYER l = ActiveLayer(&d);
        // The descriptor refers to these arrays instead of holding the points itself, so the
        // copies have to live until the object has been added.
        std::vector<_VECTORPOINT> pts = c.points;
        std::vector<uint8_t> types = c.types;
        _VECTOROBJECT o{};
        int status;
        switch (c.type) {
        case VECTOR_VERTEX: {
            _VECTORVERTEX v{};
            v.Object = Head(VECTOR_VERTEX, 80);
            v.Point = pts[0];
            v.Pen = Pen(0x00FF00);
            status = Y_VecAddObject(&d, &l, VECTOR_VERTEX, &v, &o);
            break;
        }
        case VECTOR_LINE: {
            _VECTORLINE v = Line(pts[0], pts[1], Pen(0x00FF00));
            status = Y_VecAddObject(&d, &l, c.type, &v, &o);
            break;
        }
        case VECTOR_RECTANGLE: {
            _VECTORRECTANGLE v = Rect(pts[0], pts[1], Pen(0x00FF00));
            status = Y_VecAddObject(&d, &l, c.type, &v, &o);
            break;
        }
        case VECTOR_POLYGON: {
            _VECTORCURVECLOSED v = Polygon(pts, 2, Pen(0x00FF00));
            status = Y_VecAddObject(&d, &l, c.type, &v, &o);
            break;
        }
        case VECTOR_POLYDRAW: {
            _VECTORPOLYDRAW v = PolyDraw(pts, types);
            v.Pen = Pen(0x00FF00);
            status = Y_VecAddObject(&d, &l, c.type, &v, &o);
            break;
        }
        default: {
            _VECTORCURVEOPENED v = Curve(c.type, pts, Pen(0x00FF00));
            status = Y_VecAddObject(&d, &l, c.type, &v, &o);
            break;
        }
        }
        ASSERT_EQ(status, YX_OK) << c.name;
        // Selecting the object sets a flag that the pieces are expected to inherit. The green pen
        // does the same job for the attributes.
        Y_VecSelectObject(&d, &o, 1);
        EXPECT_EQ(Y_VecExplodeObject(&d, &o, c.flags), YX_OK) << c.name;
        EXPECT_EQ(Types(&d), c.pieces) << c.name;
        for (const auto &piece : Objects(&d)) {
            int rop;
            _VECTORPEN pen{};
            Y_VecGetObjectAttributes(&d, &piece, &rop, &pen, nullptr, nullptr);
            EXPECT_EQ(+pen.LogPen.lopnColor, 0x00FF00u) << c.name;
            EXPECT_EQ(+piece.dwFlags, 1u) << c.name << ": pieces take the flags";
        }
    }
}

// An event sent by hand keeps an operation open around the explosion, which makes the explosion a
// nested one. Its source object may then only disappear when the outer operation is closed.
TEST(VectorTypes, ExplodedObjectGoesWhenTheOutermostOperationEnds) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTORRECTANGLE r = Rect(P(0, 0), P(2, 1));
    _VECTOROBJECT o;
    Y_VecAddObject(&d, &l, VECTOR_RECTANGLE, &r, &o);
    std::vector<int> during;
    EventLog log;
    log.Attach(&d);
    // The zeroed status marks the start of an operation. The same event is sent again with status
    // 1 to end it, and the two calls must pair up.
    _VECTOREVENT outer{};
    outer.nSize = 56;
    ASSERT_EQ(Y_VecEvent(&d, &outer), YX_OK);
    ASSERT_EQ(Y_VecExplodeObject(&d, &o, 0), YX_OK);
    // The list is taken between the two events and holds the rectangle and its four lines.
    during = Types(&d);
    outer.nStatus = 1;
    Y_VecEvent(&d, &outer);
    EXPECT_EQ(during.size(), 5u) << "the rectangle stays while an outer operation runs";
    EXPECT_EQ(Types(&d), std::vector<int>(4, VECTOR_LINE));
    // flattened segments: eleven lines, the first of zero length
    Drawing b;
    const _VECTORLAYER bl = ActiveLayer(&b);
    std::vector<_VECTORPOINT> pts{P(0, 0), P(0, 3), P(3, 3), P(3, 0)};
    _VECTORCURVEOPENED c = Curve(VECTOR_POLYBEZIER, pts);
    Y_VecAddObject(&b, &bl, VECTOR_POLYBEZIER, &c, &o);
    ASSERT_EQ(Y_VecExplodeObject(&b, nullptr, VECTOR_FLAGS_EXPLODE_TO_LINES), YX_OK);
    const auto lines = Objects(&b);
    ASSERT_EQ(lines.size(), 11u);
    _VECTORLINE first, mid;
    Y_VecGetObject(&b, &lines[0], VECTOR_LINE, &first);
    Y_VecGetObject(&b, &lines[5], VECTOR_LINE, &mid);
    EXPECT_EQ(+first.Point[0].x, +first.Point[1].x);
    EXPECT_EQ(+first.Point[0].y, +first.Point[1].y);
    EXPECT_NEAR(+mid.Point[1].x, 1.5, 1e-12) << "u = 0.5";
    EXPECT_NEAR(+mid.Point[1].y, 2.25, 1e-12);
}

// Four points explode into three lines. The callback fails the third add, when two pieces are
// already stored, and those two must be taken out again while the polyline stays.
TEST(VectorTypes, AFailedExplosionQueuesItsPiecesAndKeepsTheObject) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    std::vector<_VECTORPOINT> pts{P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
    _VECTORCURVEOPENED c = Curve(VECTOR_POLYLINE, pts);
    _VECTOROBJECT o;
    Y_VecAddObject(&d, &l, VECTOR_POLYLINE, &c, &o);
    EventLog log;
    log.Attach(&d);
    int adds = 0;
    // The counter is only advanced for add events, because the right side of && is not evaluated
    // for others. The third one gets -9, and that value comes back from the explosion.
    log.answer = [&](const _VECTOREVENT &e, int) {
        return e.nEvent == VECTOREVENT_ADDOBJECT && ++adds == 3 ? -9 : 1;
    };
    EXPECT_EQ(Y_VecExplodeObject(&d, &o, 0), -9);
    EXPECT_EQ(Types(&d), std::vector<int>{VECTOR_POLYLINE});
    // Without binding each line stores two vertices of its own, so the two finished pieces would
    // have raised the count from four to eight.
    EXPECT_EQ(Vertices(&d).size(), 4u) << "the pieces' vertices went with them";
}

TEST(VectorTypes, DescriptorChecks) {
    // Ten points are enough for the largest count in the table, so a count there never claims more
    // points than the array holds.
    std::vector<_VECTORPOINT> pts(10, P(0, 0));
    // A Bezier curve needs 3k + 1 points with k at least 1: 4, 7 and 10 pass, while 1 fits the
    // formula only with k = 0 and is refused. In a polydraw the curve entries come in threes, so
    // 6, 4, 4 fails. An empty polydraw passes, and a polygon of two points has an error code of
    // its own.
    struct Case {
        int type, count;
        std::vector<uint8_t> types;
        int want;
    } cases[] = {
        {VECTOR_POLYBEZIER, 4, {}, 1},  {VECTOR_POLYBEZIER, 7, {}, 1},  {VECTOR_POLYBEZIER, 10, {}, 1},
        {VECTOR_POLYBEZIER, 1, {}, -13}, {VECTOR_POLYBEZIER, 3, {}, -13}, {VECTOR_POLYBEZIER, 5, {}, -13},
        {VECTOR_POLYBEZIER, 6, {}, -13}, {VECTOR_POLYLINE, 1, {}, 1},    {VECTOR_POLYLINE, -1, {}, -13},
        {VECTOR_POLYGON, 3, {}, 1},      {VECTOR_POLYGON, 2, {}, -506},  {VECTOR_POLYDRAW, 4, {6, 4, 4, 4}, 1},
        {VECTOR_POLYDRAW, 3, {6, 4, 4}, -13}, {VECTOR_POLYDRAW, 1, {0}, -13}, {VECTOR_POLYDRAW, 1, {1}, -13},
        {VECTOR_POLYDRAW, 1, {7}, -13},  {VECTOR_POLYDRAW, 1, {8}, -13}, {VECTOR_POLYDRAW, 0, {}, 1},
    };
    for (auto c : cases) {
        int r;
        if (c.type == VECTOR_POLYGON) {
            _VECTORCURVECLOSED d = Polygon(pts);
            // The count is overwritten after the helper has filled in the descriptor, so the check
            // is put to the number in the table and not to the length of the vector.
            d.PointCount = c.count;
            r = Y_VecIsObjectValidForAdding(c.type, &d);
        } else if (c.type == VECTOR_POLYDRAW) {
            _VECTORPOLYDRAW d = PolyDraw(pts, c.types);
            d.PointCount = c.count;
            r = Y_VecIsObjectValidForAdding(c.type, &d);
        } else {
            _VECTORCURVEOPENED d = Curve(c.type, pts);
            d.PointCount = c.count;
            r = Y_VecIsObjectValidForAdding(c.type, &d);
        }
        EXPECT_EQ(r, +c.want) << c.type << " with " << c.count;
    }
    _VECTORLINE l = Line(P(0, 0), P(1, 1));
    EXPECT_EQ(Y_VecIsObjectValidForAdding(0, &l), YX_ERR_VEC_BAD_TYPE);
    EXPECT_EQ(Y_VecIsObjectValidForAdding(2, nullptr), YX_ERR_PARAMETER);
    // Freeing is more lenient than adding: types 0 and 18 are answered with YX_OK here, although
    // adding refuses both.
    EXPECT_EQ(Y_VecFreeObject(0, &l), YX_OK);
    EXPECT_EQ(Y_VecFreeObject(18, &l), YX_OK);
    _VECTOROBJECT o;
    EXPECT_EQ(Y_VecInitObject(&o), YX_OK);
    EXPECT_EQ(+o.nLayerIndex, -1);
    EXPECT_EQ(+o.nROP, 13);
}

// A duplicate must have its own text, points and type bytes, which is why the tests compare
// pointers as well as contents. Each copy that owns memory is given back with Y_VecFreeObject.
TEST(VectorTypes, DuplicatesOwnTheirCopies) {
    char text[] = "";
    _VECTORTEXT t{};
    t.Object = Head(VECTOR_TEXT, 184);
    t.Text = text;
    _VECTORTEXT tc;
    ASSERT_EQ(Y_VecDuplicateObjectDescriptor(VECTOR_TEXT, &tc, &t), YX_OK);
    // With a null text there is no string to give back, so the same variable can take the next
    // duplicate directly.
    EXPECT_EQ(+tc.Text, nullptr) << "an empty text becomes null";
    char hello[] = "hello";
    t.Text = hello;
    ASSERT_EQ(Y_VecDuplicateObjectDescriptor(VECTOR_TEXT, &tc, &t), YX_OK);
    EXPECT_NE(+tc.Text, hello);
    EXPECT_STREQ(tc.Text, "hello");
    Y_VecFreeObject(VECTOR_TEXT, &tc);
    std::vector<_VECTORPOINT> pts{P(0, 0), P(1, 0), P(1, 1)};
    std::vector<uint8_t> types{6, 2, 3};
    _VECTORPOLYDRAW pd = PolyDraw(pts, types), copy;
    ASSERT_EQ(Y_VecDuplicateObjectDescriptor(VECTOR_POLYDRAW, &copy, &pd), YX_OK);
    EXPECT_NE(+copy.Point, +pd.Point);
    EXPECT_NE(+copy.PointType, +pd.PointType);
    EXPECT_EQ(+copy.PointType[2], 3);
    Y_VecFreeObject(VECTOR_POLYDRAW, &copy);
    EXPECT_EQ(Y_VecDuplicateObjectDescriptor(19, &copy, &pd), YX_ERR_VEC_BAD_TYPE);
}

// The object is stored, read back, replaced by one with more points, and then offered a bad
// descriptor.
TEST(VectorTypes, PolyObjectsRoundTripAndResize) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    std::vector<_VECTORPOINT> pts{P(0, 0), P(1, 2, 3), P(4, 5), P(6, 7)};
    std::vector<uint8_t> types{6, 2, 2, 3};
    _VECTORPOLYDRAW pd = PolyDraw(pts, types);
    _VECTOROBJECT o;
    ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_POLYDRAW, &pd, &o), YX_OK);
    // Reading a poly object fills the descriptor with arrays that the caller has to release.
    // Y_VecFreeObject is therefore called before "got" is used for the next read.
    _VECTORPOLYDRAW got{};
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_POLYDRAW, &got), YX_OK);
    ASSERT_EQ(+got.PointCount, 4);
    EXPECT_EQ(+got.Point[1].z, 3);
    EXPECT_EQ(+got.PointType[3], 3);
    Y_VecFreeObject(VECTOR_POLYDRAW, &got);
    // another count rebuilds the arrays; bad type bytes are refused
    std::vector<_VECTORPOINT> more{P(0, 0), P(1, 1), P(2, 2), P(3, 3), P(4, 4), P(5, 5)};
    std::vector<uint8_t> moreTypes{6, 4, 4, 4, 2, 3};
    _VECTORPOLYDRAW bigger = PolyDraw(more, moreTypes);
    ASSERT_EQ(Y_VecSetObject(&d, &o, VECTOR_POLYDRAW, &bigger), YX_OK);
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_POLYDRAW, &got), YX_OK);
    EXPECT_EQ(+got.PointCount, 6);
    EXPECT_EQ(+got.PointType[1], 4);
    Y_VecFreeObject(VECTOR_POLYDRAW, &got);
    // The new object has six points and the old one had four. A total of six shows that the old
    // vertices were released.
    EXPECT_EQ(Vertices(&d).size(), 6u);
    // The descriptor points into this vector, so the change reaches "bigger" as well. The bytes
    // now read 6, 4, 4, 4, 4, 3, and a run of four curve entries does not divide into threes.
    moreTypes[4] = 4;
    EXPECT_EQ(Y_VecSetObject(&d, &o, VECTOR_POLYDRAW, &bigger), YX_ERR_PARAMETER);
    // a polygon keeps its fill mode
    std::vector<_VECTORPOINT> tri{P(0, 0), P(1, 0), P(0, 1)};
    _VECTORCURVECLOSED pg = Polygon(tri, 1);
    ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_POLYGON, &pg, &o), YX_OK);
    _VECTORCURVECLOSED pgot{};
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_POLYGON, &pgot), YX_OK);
    EXPECT_EQ(+pgot.PolyFillMode, 1);
    Y_VecFreeObject(VECTOR_POLYGON, &pgot);
    EXPECT_EQ(Y_VecObjectGetPolyPoint(&d, &o), nullptr);
}

// A rectangle is stored by two corners and so can only describe sides parallel to the axes. A
// quarter turn keeps it one; at 45 degrees it has to become a polygon of four points.
TEST(VectorTypes, RotatingARectangleBy45MakesAPolygonBy90KeepsIt) {
    for (double angle : {45.0, 90.0}) {
        Drawing d;
        const _VECTORLAYER l = ActiveLayer(&d);
        _VECTORRECTANGLE r = Rect(P(0, 0), P(4, 2), Pen(0xAB), Brush(0xCD));
        _VECTOROBJECT o;
        Y_VecAddObject(&d, &l, VECTOR_RECTANGLE, &r, &o);
        // The angle is in degrees about the z axis, and the object turns about its own centre,
        // here (2, 1).
        const _VECTORPOINT rot = P(0, 0, angle);
        ASSERT_EQ(Y_VecSetRotation(&d, &rot, &o, nullptr, 0), YX_OK);
        const auto all = Objects(&d);
        ASSERT_EQ(all.size(), 1u);
        // The slot index survives the change of type, so the caller's reference still finds the
        // object although its type field is out of date.
        EXPECT_EQ(+all[0].nIndex, +o.nIndex);
        EXPECT_EQ(+all[0].nType, angle == 45 ? VECTOR_POLYGON : VECTOR_RECTANGLE);
        _VECTORPOINT lo, hi;
        Y_VecGetObjectParallelogram(&d, &o, &lo, &hi, 0);
        if (angle == 90) {
            // The half sizes 2 and 1 change places around the centre (2, 1), so x runs from 1 to 3
            // and y from -1 to 3.
            EXPECT_NEAR(+lo.x, 1, 1e-5);
            EXPECT_NEAR(+hi.x, 3, 1e-5);
            EXPECT_NEAR(+lo.y, -1, 1e-5);
            EXPECT_NEAR(+hi.y, 3, 1e-5);
        } else {
            _VECTORPEN pen;
            _VECTORBRUSH brush;
            Y_VecGetObjectAttributes(&d, &all[0], nullptr, &pen, &brush, nullptr);
            EXPECT_EQ(+pen.LogPen.lopnColor, 0xABu);
            EXPECT_EQ(+brush.LogBrush.lbColor, 0xCDu);
            _VECTORCURVECLOSED poly{};
            Y_VecGetObject(&d, &all[0], VECTOR_POLYGON, &poly);
            ASSERT_EQ(+poly.PointCount, 4);
            // The corner (0, 0) lies at (-2, -1) from the centre. Turned by 45 degrees that
            // becomes (-1, -3) times half the root of 2, and the centre is then added back.
            EXPECT_NEAR(+poly.Point[0].x, 2 - 0.5 * std::sqrt(2.0), 1e-5);
            EXPECT_NEAR(+poly.Point[0].y, 1 - 1.5 * std::sqrt(2.0), 1e-5);
            Y_VecFreeObject(VECTOR_POLYGON, &poly);
            EXPECT_EQ(Vertices(&d).size(), 4u) << "the rectangle's own vertices were given back";
        }
    }
}

// Two selected lines share the vertex (5, 5). Moving them object by object would shift it twice,
// to (7, 9, 6), so a vertex already moved is marked in its reference count and passed over.
TEST(VectorTypes, SharedVerticesMoveOnce) {
    Drawing d;
    d->nBindVertices = VECTOR_BIND_VERTICES;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT a = AddLine(&d, P(0, 0), P(5, 5), &l);
    _VECTOROBJECT b = AddLine(&d, P(5, 5), P(10, 0), &l);
    Y_VecSelectObject(&d, &a, 1);
    Y_VecSelectObject(&d, &b, 1);
    const _VECTORPOINT t = P(1, 2, 3);
    ASSERT_EQ(Y_VecSetTranslation(&d, &t, nullptr, VECTOR_FLAGS_SELECTED_ONLY), YX_OK);
    const auto v = Vertices(&d);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(+v[1].x, 6);
    EXPECT_EQ(+v[1].y, 7);
    EXPECT_EQ(+v[1].z, 3);
    EXPECT_EQ(+v[1].nRefCount, 2) << "the taken mark is cleared";
    _VECTORPOINT lo, hi;
    Y_VecGetObjectParallelogram(&d, &b, &lo, &hi, 0);
    // The second line now runs from x 6 to x 11, so its end at the shared vertex moved along with
    // its own vertex.
    EXPECT_EQ(+lo.x, 6);
    EXPECT_EQ(+hi.x, 11);
    // the shared vertex is still found by value at its new place
    AddLine(&d, P(6, 7, 3), P(0, 0), &l);
    // The new line's start equals the moved vertex and is bound to it, which raises the count from
    // 2 to 3. Its end (0, 0) no longer matches a stored vertex, because the first one has moved
    // too.
    EXPECT_EQ(Vertices(&d)[1].nRefCount, 3);
    Y_VecSetLocked(&d, 1);
    // With the selection flag the call changes stored objects, which the lock forbids.
    EXPECT_EQ(Y_VecSetTranslation(&d, &t, nullptr, VECTOR_FLAGS_SELECTED_ONLY), YX_ERR_VEC_LOCKED);
    EXPECT_EQ(Y_VecSetTranslation(&d, &t, nullptr, 0), YX_OK) << "the view may change while locked";
    Y_VecSetLocked(&d, 0);
}

TEST(VectorTypes, ApplyTransformationBakesTheViewIntoTheObjects) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(2, 0), &l);
    const _VECTORPOINT s = P(2, 2, 2), t = P(10, 0, 0);
    Y_VecSetScale(&d, &s, nullptr, nullptr, 0);
    Y_VecSetTranslation(&d, &t, nullptr, 0);
    ASSERT_EQ(Y_VecApplyTransformation(&d), YX_OK);
    _VECTORLINE got;
    // Objects returns a temporary list. The address of its first element stays valid until the end
    // of this full expression, which is long enough for the call.
    Y_VecGetObject(&d, &Objects(&d)[0], VECTOR_LINE, &got);
    // Scaling by 2 about x = 1 turns 0 and 2 into -1 and 3, and the translation by 10 makes them 9
    // and 13.
    EXPECT_EQ(+got.Point[0].x, 9) << "scaled about the objects' centre (1, 0), then moved";
    EXPECT_EQ(+got.Point[1].x, 13);
    EXPECT_EQ(+got.Object.dwFlags, 0u);
    _VECTORPOINT back;
    Y_VecGetScale(&d, &back);
    // The view has to return to a scale of 1. Otherwise the objects, which now contain the scale,
    // would be shown with it twice.
    EXPECT_EQ(+back.x, 1);
}

// The lines meet at (5, 5). Unbound they store four vertices, bound they share that point and
// store three, and switching back splits it again.
TEST(VectorTypes, BindModeSwitchStoresObjectsAgain) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(5, 5), &l);
    AddLine(&d, P(5, 5), P(10, 0), &l);
    EXPECT_EQ(Vertices(&d).size(), 4u);
    EventLog log;
    log.Attach(&d);
    ASSERT_EQ(Y_VecSetBindVerticesMode(&d, VECTOR_BIND_VERTICES), YX_OK);
    EXPECT_EQ(Vertices(&d).size(), 3u);
    EXPECT_EQ(log.seen.front().code, VECTOREVENT_BINDVERTICESMODE);
    // The objects are stored anew during the switch, and the drawing must come out of it with the
    // same callback attached.
    EXPECT_EQ(+d->pfnCallback, &EventLog::Callback);
    ASSERT_EQ(Y_VecSetBindVerticesMode(&d, VECTOR_UNBIND_VERTICES), YX_OK);
    EXPECT_EQ(Vertices(&d).size(), 4u);
    EXPECT_EQ(Y_VecSetBindVerticesMode(&d, 2), YX_ERR_PARAMETER);
}

// Four drawings are filled from one source, each with other flags: a full replacement, layers only
// with renaming, and selected objects into the active layer.
TEST(VectorTypes, CopiedDrawingsKeepLayersGroupsAndSettings) {
    Drawing src;
    const _VECTORLAYER l = ActiveLayer(&src, "one");
    AddLine(&src, P(0, 0), P(1, 1), &l);
    _VECTORLAYERDESC hidden = LayerDesc("two", 0, 1, 9);
    _VECTORLAYER l2;
    Y_VecAddLayer(&src, &hidden, &l2, 0);
    _VECTORGROUPDESC gd = GroupDesc("g");
    _VECTORGROUP g;
    Y_VecAddGroup(&src, &gd, &g, 0);
    _VECTORLINE gl = Line(P(-1, -1), P(3, 3));
    Y_VecAddObjectToGroup(&src, &g, VECTOR_LINE, &gl, nullptr);
    Y_VecSetBackgroundColor(&src, 0x00FF00);
    Y_VecSetLocked(&src, 1);
    Drawing dst;
    ActiveLayer(&dst, "old");
    ASSERT_EQ(Y_VecCopy(&dst, &src, VECTOR_FLAGS_REPLACE), YX_OK);
    // The replace flag removed the layer "old", so only the source's two layers are counted.
    EXPECT_EQ(Y_VecGetLayerCount(&dst), 2);
    EXPECT_EQ(Y_VecGetGroupCount(&dst), 1);
    EXPECT_EQ(Y_VecGetBackgroundColor(&dst), 0x00FF00u);
    EXPECT_EQ(Y_VecIsLocked(&dst), 1);
    _VECTORLAYERDESC back;
    // The source's reference works in the copy, because layers keep their index when the drawing
    // is replaced.
    Y_VecGetLayer(&dst, &l2, &back);
    EXPECT_EQ(+back.bVisible, 0);
    EXPECT_EQ(+back.bLocked, 1);
    EXPECT_EQ(+back.nUserTag, 9);
    const uint8_t *rec = static_cast<const uint8_t *>(Y_VecArrayGet(&dst->Groups, 0));
    // The group's only line runs from (-1, -1) to (3, 3). The double at this offset is the middle
    // of its x range, (-1 + 3) / 2 = 1.
    double cx;
    std::memcpy(&cx, rec + 65, 8);
    EXPECT_EQ(cx, 1.0) << "the group extent is recomputed";
    Y_VecSetLocked(&src, 0);
    // layers only, with renaming
    Drawing more;
    ActiveLayer(&more, "one");
    ASSERT_EQ(Y_VecCopy(&more, &src, VECTOR_FLAGS_COPY_LAYERS_ONLY | VECTOR_FLAGS_RENAME_DUPLICATES),
              YX_ERR_VEC_LAYER_LOCKED)
        << "a locked layer takes no objects without 0x20";
    _VECTORLAYER renamed;
    // The copy failed at the locked layer "two", but the layer "one" before it had already arrived
    // under its new name. Layers copied before an error are not taken back.
    EXPECT_EQ(Y_VecGetLayerByName(&more, "one0", &renamed), YX_OK);
    // into the active layer, selected only
    Drawing into;
    ActiveLayer(&into);
    // The reference is copied out of the temporary list, because the select call writes the new
    // flag into it.
    _VECTOROBJECT first = Objects(&src)[0];
    Y_VecSelectObject(&src, &first, 1);
    ASSERT_EQ(Y_VecCopy(&into, &src, VECTOR_FLAGS_COPY_INTO_ACTIVE_LAYER | VECTOR_FLAGS_SELECTED_ONLY), YX_OK);
    EXPECT_EQ(Objects(&into).size(), 1u);
}

// The first emptying is told to keep the object with index 1 and therefore reports a skip. The
// second meets no objection and removes the layers as well.
TEST(VectorTypes, EmptySkipsAndKeepsPens) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(1, 1), &l);
    AddLine(&d, P(2, 2), P(3, 3), &l);
    EventLog log;
    log.Attach(&d);
    log.answer = [](const _VECTOREVENT &e, int) {
        // The object pointer is tested before it is read, as delete events can come without an
        // object.
        return e.nEvent == VECTOREVENT_DELETEOBJECT && e.pObject && e.pObject->nIndex == 1 ? 2 : 1;
    };
    EXPECT_EQ(Y_VecEmpty(&d), YX_VEC_SKIPPED);
    EXPECT_EQ(Objects(&d).size(), 1u);
    log.answer = nullptr;
    EXPECT_EQ(Y_VecEmpty(&d), YX_OK);
    EXPECT_EQ(Y_VecGetLayerCount(&d), 0);
    EXPECT_EQ(+d->Layers.pData, nullptr);
    // Emptying leaves the pen in its pool, although no object uses it any more.
    EXPECT_EQ(+d->Geometry.Pens.nLive, 1);
}

// An emptied drawing gives up the freed slots of pools nothing uses, so
// what is added next lies as in a new drawing (and is not added by a scan
// over the freed slots each time).
TEST(VectorTypes, EmptyStartsUnusedPoolsAfresh) {
    // One drawing is used once, the other is filled, emptied and used again. Afterwards both must
    // have vertex pools of the same size.
    Drawing fresh, reused;
    for (_VECTORHANDLE *d : {&fresh, &reused}) {
        const _VECTORLAYER l = ActiveLayer(d);
        AddLine(d, P(0, 0), P(1, 1), &l);
    }
    const _VECTORLAYER l = ActiveLayer(&reused);
    // Without binding, each of the fifty lines adds two vertices, so a pool that kept its freed
    // slots would be far larger than the one in the new drawing.
    for (int i = 0; i < 50; ++i) AddLine(&reused, P(i, 0), P(i, 5), &l);
    ASSERT_EQ(Y_VecEmpty(&reused), YX_OK);
    // The count covers freed slots as well as live ones, so 0 means that the slots themselves were
    // given up and not just marked free.
    EXPECT_EQ(+reused->Geometry.Vertices.nCount, 0);
    const _VECTORLAYER again = ActiveLayer(&reused);
    AddLine(&reused, P(0, 0), P(1, 1), &again);
    EXPECT_EQ(+reused->Geometry.Vertices.nCount, +fresh->Geometry.Vertices.nCount);
    EXPECT_EQ(+reused->Geometry.Vertices.nLive, +fresh->Geometry.Vertices.nLive);
}

// ---- the buffered writer --------------------------------------------------------

struct Sink {
    // One entry for each flush, with exactly the bytes handed over; an empty flush leaves an empty
    // string.
    std::vector<std::string> calls;
    int answer = 0;
    static int Out(uint8_t *b, int32_t n, void *u) {
        auto *s = static_cast<Sink *>(u);
        s->calls.emplace_back(reinterpret_cast<char *>(b), static_cast<size_t>(n));
        // The answer serves for one flush only and then falls back to 0. A request for a larger
        // buffer is thus made once and not repeated at the next flush.
        const int a = s->answer;
        s->answer = 0;
        return a;
    }
};

// The writer collects bytes and calls the sink when the next piece does not fit. The sink's answer
// decides whether the buffer is emptied or enlarged.
TEST(VectorWriter, FlushesFullBuffersAndGrowsOnRequest) {
    Sink s;
    _VECTORWRITER w;
    Y_VecWriterReset(&w);
    EXPECT_EQ(Y_VecWriterClose(&w), &w) << "a reset writer calls nothing";
    ASSERT_EQ(Y_VecWriterOpen(&w, 8, Sink::Out, &s), YX_OK);
    EXPECT_EQ(Y_VecWriterAdd(&w, "abcde", 5), YX_OK);
    // Five bytes are waiting and five more would exceed the eight available, so the first piece is
    // flushed before the second is stored.
    EXPECT_EQ(Y_VecWriterAdd(&w, "fghij", 5), YX_OK);
    EXPECT_EQ(s.calls, std::vector<std::string>{"abcde"});
    // The waiting "fghij" is flushed first, and only then is the piece refused, since ten bytes do
    // not fit even into an empty buffer. The sink has therefore been called twice.
    EXPECT_EQ(Y_VecWriterAdd(&w, "0123456789", 10), YX_ERR_PARAMETER) << "longer than the buffer";
    EXPECT_EQ(s.calls.size(), 2u);
    Y_VecWriterClose(&w);
    Y_VecWriterClose(&w);
    // Closing flushes even an empty buffer, hence the last, empty entry. The second close finds
    // nothing open and does not call the sink.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"abcde", "fghij", ""})) << "one flush at the first close";
    s.calls.clear();
    ASSERT_EQ(Y_VecWriterOpen(&w, 8, Sink::Out, &s), YX_OK);
    Y_VecWriterAdd(&w, "12345678", 8);
    // The buffer is exactly full, so the next byte causes a flush. The answer 16 asks for that
    // many more bytes, and the capacity goes from 8 to 24.
    s.answer = 16;
    EXPECT_EQ(Y_VecWriterAdd(&w, "9", 1), YX_OK);
    EXPECT_EQ(+w.nCapacity, 24);
    Y_VecWriterClose(&w);
    EXPECT_EQ(s.calls.back(), "123456789") << "the kept bytes stay in front";
    ASSERT_EQ(Y_VecWriterOpen(&w, 8, Sink::Out, &s), YX_OK);
    for (const char *p : {"ab", "cd", "ef"}) Y_VecWriterAdd(&w, p, 2);
    // The list is cleared after the adds, so the expected entry can only come from the close. It
    // must hold all three pieces together, which shows that none of them was flushed early.
    s.calls.clear();
    Y_VecWriterClose(&w);
    EXPECT_EQ(s.calls, std::vector<std::string>{"abcdef"});
}

} // namespace

} // namespace objects_test
