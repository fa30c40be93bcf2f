// The data set's tree: insertion rules, navigation, volatile elements,
// deletion, the foreign-element check, command sets and copies.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace dictest;

// Collects the tags of the whole tree, each parent before its children. Level argument 0 makes the
// walk descend, and bVolatile 0 leaves volatile elements out.
std::vector<uint32_t> Walk(YDicomDS &ds, int bVolatile) {
    std::vector<uint32_t> tags;
    for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, bVolatile); e; e = ds.GetNextElement(e, 0, bVolatile))
        tags.push_back(e->nTag);
    return tags;
}

// Walks from the last element backwards but puts each tag at the front, so the result reads
// forwards and can be compared directly with that of Walk.
std::vector<uint32_t> WalkBack(YDicomDS &ds, int bVolatile) {
    std::vector<uint32_t> tags;
    for (DICOMELEMENT *e = ds.GetLastElement(nullptr, 0, bVolatile); e; e = ds.GetPrevElement(e, 0, bVolatile))
        tags.insert(tags.begin(), e->nTag);
    return tags;
}

// The bare tree: positions of Insert, counts, indexes and the link check.
TEST(DicomTree, InsertPositionsCountsAndVerify) {
    YDicomTree t;
    DICOMLINK *a = t.Insert(nullptr, sizeof(DICOMLINK), TREE_LAST_SIBLING);
    // c goes right after a and b right before c, which gives a, b, c.
    DICOMLINK *c = t.Insert(a, sizeof(DICOMLINK), TREE_AFTER);
    DICOMLINK *b = t.Insert(c, sizeof(DICOMLINK), TREE_BEFORE);
    // The node passed only names the level: first goes to the head of it, ahead of a, not directly
    // before b.
    DICOMLINK *first = t.Insert(b, sizeof(DICOMLINK), TREE_FIRST_SIBLING);
    DICOMLINK *kid2 = t.Insert(b, sizeof(DICOMLINK), TREE_LAST_CHILD);
    // Inserted after kid2 but placed before it, so b's children are kid1, kid2.
    DICOMLINK *kid1 = t.Insert(b, sizeof(DICOMLINK), TREE_FIRST_CHILD);
    DICOMLINK *grand = t.Insert(kid2, sizeof(DICOMLINK), TREE_FIRST_CHILD);
    ASSERT_TRUE(a && b && c && first && kid1 && kid2 && grand);
    // A position relative to a node needs a node. Null is refused even though the tree already has
    // some.
    EXPECT_EQ(t.Insert(nullptr, sizeof(DICOMLINK), TREE_AFTER), nullptr);
    // The second argument chooses the range: 1 counts one level, here first, a, b and c, and 0
    // counts every node below as well, here 7.
    EXPECT_EQ(t.GetCount(nullptr, 1), 4u);
    EXPECT_EQ(t.GetCount(nullptr, 0), 7u);
    // Given a node, the count covers its own level: kid1 and kid2.
    EXPECT_EQ(t.GetCount(kid1, 1), 2u);
    const DICOMLINK *order[] = {first, a, b, kid1, kid2, grand, c};
    // Indexes follow the depth-first order, so b's whole subtree takes positions 3 to 5 before c
    // at 6. Index 7 is one past the end.
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(t.FindIndex(nullptr, 0, i), order[i]) << i;
    EXPECT_EQ(t.FindIndex(nullptr, 0, 7), nullptr);
    EXPECT_EQ(t.GetLast(nullptr, 0), c);
    // Going back from c does not stop at its sibling b but enters b's subtree and answers its
    // deepest last node.
    EXPECT_EQ(t.GetPrev(c, 0), grand);
    // Levels count from 0: b is 0, kid2 is 1, grand is 2.
    EXPECT_EQ(t.GetLevel(grand), 2u);
    EXPECT_EQ(t.GetRoot(grand), b);
    EXPECT_EQ(t.Verify(), nullptr);
    // Breaks one direction only: kid1 still names kid2 as its next. Verify must therefore compare
    // both sides of a link.
    kid2->pPrev = c; // a broken link is found
    EXPECT_NE(t.Verify(), nullptr);
    // Mended before the deletions below, which depend on correct neighbour links.
    kid2->pPrev = kid1;
    EXPECT_EQ(t.Verify(), nullptr);
    EXPECT_EQ(t.Exists(grand), 1);
    t.Delete(grand);
    EXPECT_EQ(kid2->pFirstChild, nullptr);
    // The children come before b in this list, so b has none left when its own turn comes. The
    // first and last pointers must end up null.
    for (DICOMLINK *n : {kid1, kid2, first, a, b, c}) t.Delete(n);
    EXPECT_EQ(t.m_pFirst, nullptr);
    EXPECT_EQ(t.m_pLast, nullptr);
}

TEST(DicomDS, FreshDataSet) {
    YDicomDS ds;
    uint16_t cls = 0, flags = 0;
    ds.GetInfoDS(&cls, &flags);
    EXPECT_EQ(flags, 0x25);
    EXPECT_EQ(cls, DICOM_CLASS_UNKNOWN);
    EXPECT_EQ(ds.GetFirstElement(nullptr, 0, 1), nullptr);
    uint8_t pre[200];
    // The fill pattern shows which bytes GetPreamble wrote: 0 to 127 become zero, and byte 128
    // keeps 0xAA.
    std::memset(pre, 0xAA, sizeof pre);
    ds.GetPreamble(pre, sizeof pre);
    EXPECT_EQ(pre[0], 0);
    EXPECT_EQ(pre[127], 0);
    EXPECT_EQ(pre[128], 0xAA); // no more than 128 bytes
    EXPECT_TRUE(ds.GetValueFile()->IsOpen());
}

TEST(DicomDS, InsertionRules) {
    YDicomDS ds;
    DICOMELEMENT *name = ds.InsertElement(nullptr, 0, 0x00100010, 0, 0, 0);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->nVR, VR_PN); // from the tag dictionary
    // A new element has no value yet. A count of 0xFFFFFFFF and a position of -1 mark that, as
    // distinct from a value at position 0.
    EXPECT_EQ(name->nValueCount, 0xFFFFFFFFu);
    EXPECT_EQ(name->nValuePosition, -1);
    EXPECT_EQ(ds.InsertElement(nullptr, 0, 0x00100010, 0, 0, 0), nullptr); // one per tag per level
    // Added second but placed first: a level is kept in ascending tag order, whatever the order of
    // insertion.
    ASSERT_TRUE(ds.InsertElement(nullptr, 0, 0x00080020, 0, 0, 0));
    // With 0 as the second argument the element given only picks the level. The tag decides the
    // place on it.
    ASSERT_TRUE(ds.InsertElement(name, 0, 0x00200010, 0, 0, 0)); // a sibling of name
    EXPECT_EQ(Walk(ds, 1), (std::vector<uint32_t>{0x00080020, 0x00100010, 0x00200010}));
    // never stored: group lengths, trailing padding, delimitation items
    for (uint32_t tag : {0x00080000u, 0x00020000u, 0xFFFCFFFCu, 0xFFFEE00Du, 0xFFFEE0DDu})
        EXPECT_EQ(ds.InsertElement(nullptr, 0, tag, 0, 0, 0), nullptr) << std::hex << tag;
    // no child below a leaf, whether or not it has children yet
    EXPECT_EQ(ds.InsertElement(name, 1, 0x00100020, 0, 0, 0), nullptr);
    // Not even an item is accepted, since PN is not a sequence.
    EXPECT_EQ(ds.InsertElement(name, 1, 0xFFFEE000, 0, 0, 0), nullptr);
    // an unknown tag keeps VR 0
    DICOMELEMENT *u = ds.InsertElement(nullptr, 0, 0x00230077, 0, 0, 0);
    ASSERT_TRUE(u);
    // Without a dictionary row there is no VR to take, but the insertion itself succeeds.
    EXPECT_EQ(u->nVR, 0);
}

TEST(DicomDS, ItemsByIndexAndDepthFirstWalk) {
    YDicomDS ds;
    DICOMELEMENT *seq = ds.InsertElement(nullptr, 0, 0x00081140, 0, 0, 0);
    ASSERT_TRUE(seq);
    // Neither a VR nor the sequence flag was passed: the dictionary alone made this a sequence.
    EXPECT_EQ(seq->nVR, VR_SQ);
    EXPECT_EQ(seq->nLength, ELEMENT_LENGTH_MAX);
    // Items are exempt from the one-per-tag rule and are placed by index. ELEMENT_INDEX_MAX
    // appends.
    DICOMELEMENT *a = ds.InsertElement(seq, 1, 0xFFFEE000, 0, 1, ELEMENT_INDEX_MAX);
    DICOMELEMENT *b = ds.InsertElement(seq, 1, 0xFFFEE000, 0, 1, ELEMENT_INDEX_MAX);
    DICOMELEMENT *first = ds.InsertElement(seq, 1, 0xFFFEE000, 0, 1, 0);
    // At this point the items are first, a, b, so index 2 puts the new one between a and b.
    DICOMELEMENT *mid = ds.InsertElement(seq, 1, 0xFFFEE000, 0, 1, 2);
    ASSERT_TRUE(a && b && first && mid);
    std::vector<DICOMELEMENT *> items;
    for (DICOMELEMENT *i = ds.GetChildElement(seq, 1); i; i = ds.GetNextElement(i, 1, 1)) items.push_back(i);
    EXPECT_EQ(items, (std::vector<DICOMELEMENT *>{first, a, mid, b}));
    // Inserted in descending order on purpose of the check below: inside an item, elements are
    // sorted by tag just as on the top level.
    ASSERT_TRUE(ds.InsertElement(a, 1, 0x00081155, 0, 0, 0));
    ASSERT_TRUE(ds.InsertElement(a, 1, 0x00081150, 0, 0, 0));
    ASSERT_TRUE(ds.InsertElement(nullptr, 0, 0x00100010, 0, 0, 0));
    ASSERT_TRUE(ds.InsertElement(nullptr, 0, 0x00080060, 0, 0, 0));
    // 0x00081150 and 0x00081155 follow the second item tag because they lie in a. The other three
    // items are empty.
    const std::vector<uint32_t> want = {0x00080060, 0x00081140, 0xFFFEE000, 0xFFFEE000, 0x00081150, 0x00081155,
                                        0xFFFEE000, 0xFFFEE000, 0x00100010};
    EXPECT_EQ(Walk(ds, 1), want);
    EXPECT_EQ(WalkBack(ds, 1), want);
    // The sequence is level 0, the item 1, and the element inside it 2.
    EXPECT_EQ(ds.GetLevelElement(ds.FindFirstElement(nullptr, 0x00081155, 0)), 2u);
    EXPECT_EQ(ds.GetRootElement(ds.FindFirstElement(nullptr, 0x00081155, 0)), seq);
    EXPECT_EQ(ds.FindLastElement(nullptr, 0xFFFEE000, 0), b);
    // Finds the next element with the same tag as the one given, here the next item. The elements
    // inside a are not matched.
    EXPECT_EQ(ds.FindNextElement(first, 0), a);
    EXPECT_EQ(ds.FindPrevElement(b, 0), mid);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00081155, 1), nullptr); // not on the top level
}

// An item placed among a level's elements puts it out of tag order; the
// one-per-tag rule still holds.
TEST(DicomDS, UnsortedLevelKeepsTheRules) {
    YDicomDS ds;
    ASSERT_TRUE(ds.InsertElement(nullptr, 0, 0x00100010, 0, 0, 0));
    // Index 0 puts the item at the head although its tag is greater, so the level now reads item,
    // 0x00100010.
    ASSERT_TRUE(ds.InsertElement(nullptr, 0, 0xFFFEE000, 0, 1, 0));
    // The first sibling with a greater tag is the item, so this goes before it: 0x00200010, item,
    // 0x00100010.
    ASSERT_TRUE(ds.InsertElement(nullptr, 0, 0x00200010, 0, 0, 0));
    // A duplicate search that stopped at the first greater tag would end at 0x00200010 and miss
    // the element behind it. The whole level has to be examined while it is unsorted.
    EXPECT_EQ(ds.InsertElement(nullptr, 0, 0x00100010, 0, 0, 0), nullptr);
    ASSERT_TRUE(ds.InsertElement(nullptr, 0, 0x00080020, 0, 0, 0));
    // before the first greater sibling, the item
    EXPECT_EQ(Walk(ds, 1), (std::vector<uint32_t>{0x00080020, 0x00200010, 0xFFFEE000, 0x00100010}));
}

TEST(DicomDS, VolatileElementsAreSkipped) {
    YDicomDS ds;
    for (uint32_t t : {0x00020010u, 0x00080060u, 0x00280010u, 0x00280100u, 0x00281203u, 0x00540081u, 0x7FE00010u})
        ASSERT_TRUE(ds.InsertElement(nullptr, 0, t, 0, t == 0x7FE00010u, 0));
    DICOMELEMENT *pix = ds.FindFirstElement(nullptr, 0x7FE00010, 1);
    ASSERT_TRUE(ds.InsertElement(pix, 1, 0xFFFEE000, VR_OB, 0, ELEMENT_INDEX_MAX));
    // Of the eight elements, group 0002, the 0028 tags, 0x00540081 and the item below the pixel
    // data are volatile, which leaves two.
    EXPECT_EQ(Walk(ds, 0), (std::vector<uint32_t>{0x00080060, 0x7FE00010}));
    EXPECT_EQ(WalkBack(ds, 0), (std::vector<uint32_t>{0x00080060, 0x7FE00010}));
    EXPECT_EQ(Walk(ds, 1).size(), 8u);
    // The item exists, but with volatile elements skipped the pixel data appears to have no child.
    EXPECT_EQ(ds.GetChildElement(pix, 0), nullptr);
    EXPECT_EQ(ds.GetFirstElement(nullptr, 1, 0)->nTag, 0x00080060u);
    // Null is not volatile, whereas an element of another data set answers 1, as the
    // foreign-element test shows.
    EXPECT_EQ(ds.IsVolatileElement(nullptr), 0);
}

TEST(DicomDS, DeleteAnswersTheNextCurrent) {
    YDicomDS ds;
    DICOMELEMENT *a = ds.InsertElement(nullptr, 0, 0x00080020, 0, 0, 0);
    DICOMELEMENT *s = ds.InsertElement(nullptr, 0, 0x00081140, 0, 0, 0);
    DICOMELEMENT *c = ds.InsertElement(nullptr, 0, 0x00100010, 0, 0, 0);
    DICOMELEMENT *item = ds.InsertElement(s, 1, 0xFFFEE000, 0, 1, ELEMENT_INDEX_MAX);
    DICOMELEMENT *in = ds.InsertElement(item, 1, 0x00081150, 0, 0, 0);
    ASSERT_TRUE(in);
    ASSERT_TRUE(ds.SetStringValue(in, "1.2.3", 1));
    ASSERT_TRUE(ds.GetStringValue(in, 0, 1)); // parsed values go with the node
    // The answer tells a caller where to go on: next sibling first, then previous sibling, then
    // parent, and null once the tree is empty.
    EXPECT_EQ(ds.DeleteElement(in), item);     // no sibling: the parent
    // The item is still below s and goes with it, as the empty data set at the end confirms.
    EXPECT_EQ(ds.DeleteElement(s), c);          // the next sibling
    EXPECT_EQ(ds.DeleteElement(c), a);          // the previous sibling
    EXPECT_EQ(ds.DeleteElement(a), nullptr);    // the only element
    EXPECT_EQ(ds.GetFirstElement(nullptr, 0, 1), nullptr);
}

struct DebugLog {
    std::vector<std::pair<DICOMELEMENT *, uint16_t>> calls;
    // Static because the data set takes a plain function pointer. The log itself arrives through
    // the user pointer, which must stay alive as long as the callback is set.
    static uint32_t Callback(DICOMELEMENT *e, uint16_t code, void *user) {
        static_cast<DebugLog *>(user)->calls.emplace_back(e, code);
        return 0;
    }
};

TEST(DicomDS, ForeignElementsReachTheDebugCallback) {
    YDicomDS ds, other;
    DICOMELEMENT *mine = ds.InsertElement(nullptr, 0, 0x00100010, 0, 0, 0);
    DICOMELEMENT *theirs = other.InsertElement(nullptr, 0, 0x00100020, 0, 0, 0);
    ASSERT_TRUE(mine && theirs);
    DebugLog log;
    ds.SetDebugDS(DebugLog::Callback, &log);
    // Each of the five calls with a foreign element answers its own failure value and reports
    // once, hence the count of 5 below.
    EXPECT_EQ(ds.GetNextElement(theirs, 0, 1), nullptr);
    // Answering 1 makes a foreign element look like one to be skipped.
    EXPECT_EQ(ds.IsVolatileElement(theirs), 1);
    EXPECT_EQ(ds.InsertElement(theirs, 0, 0x00100030, 0, 0, 0), nullptr);
    EXPECT_EQ(ds.DeleteElement(theirs), nullptr);
    EXPECT_EQ(ds.GetCountValue(theirs), 0u);
    ASSERT_EQ(log.calls.size(), 5u);
    EXPECT_EQ(log.calls[0].first, theirs);
    EXPECT_EQ(log.calls[0].second, DICOM_DEBUG_FOREIGN_ELEMENT);
    // Null here is the ordinary end of the walk, since mine is the only element. The log does not
    // grow, which tells it from the refusal above.
    EXPECT_EQ(ds.GetNextElement(mine, 0, 1), nullptr); // its own elements pass
    EXPECT_EQ(log.calls.size(), 5u);
    EXPECT_EQ(other.GetFirstElement(nullptr, 0, 1), theirs); // nothing changed there
}

TEST(DicomDS, CommandSets) {
    YDicomDS ds;
    ASSERT_TRUE(ds.InitCS(COMMAND_C_ECHO, 0));
    EXPECT_EQ(ds.GetFlags(), DS_METAHEADER_ABSENT | DS_LITTLE_ENDIAN | DS_IMPLICIT_VR);
    EXPECT_EQ(Walk(ds, 1), (std::vector<uint32_t>{0x00000002, 0x00000100, 0x00000120, 0x00000800, 0x00000900}));
    uint16_t v = 0;
    // Answers the number of values written, so 1 also proves that the element was found.
    EXPECT_EQ(ds.FindGetValue(nullptr, 0x00000100, &v, 0, 1, VALUE_KIND_SHORT), 1u);
    // The second argument of InitCS was 0, which makes a response: the echo command 0x0030 with
    // the bit 0x8000 set. GetInfoCS splits the two again into the command and a request flag of 0.
    EXPECT_EQ(v, 0x8030);
    uint16_t cmd = 0;
    // Starts at a value GetInfoCS does not answer in either case, so an output left unwritten
    // would show.
    int request = -1;
    ds.GetInfoCS(&cmd, &request);
    EXPECT_EQ(cmd, COMMAND_C_ECHO);
    EXPECT_EQ(request, 0);
    // Initialising again replaces the echo set; its elements need not be removed first.
    ASSERT_TRUE(ds.InitCS(COMMAND_N_GET, 1));
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00001005, 1)->nVR, VR_AT);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00000003, 1)->nVR, VR_UI);
    ds.GetInfoCS(&cmd, &request);
    EXPECT_EQ(cmd, COMMAND_N_GET);
    EXPECT_EQ(request, 1);
    // An unknown command answers failure but still clears the data set, so nothing of the N-GET
    // set remains.
    EXPECT_FALSE(ds.InitCS(0x0777, 1)); // no template: empty
    EXPECT_EQ(ds.GetFirstElement(nullptr, 0, 1), nullptr);
}

TEST(DicomDS, InitFlagsByPairs) {
    YDicomDS ds;
    // Flags are taken in pairs: byte order is given here, while header and VR kind fall back to
    // their defaults. DS_GROUP_LENGTHS and DS_LOAD_CLOSE are not kept.
    ds.InitDS(DICOM_CLASS_UNKNOWN, DS_BIG_ENDIAN | DS_GROUP_LENGTHS | DS_LOAD_CLOSE);
    EXPECT_EQ(ds.GetFlags(), DS_METAHEADER_PRESENT | DS_BIG_ENDIAN | DS_EXPLICIT_VR);
    ds.InitDS(DICOM_CLASS_UNKNOWN, 0);
    EXPECT_EQ(ds.GetFlags(), 0x25);
    ds.InitDS(DICOM_CLASS_UNKNOWN, DS_METAHEADER_ABSENT | DS_IMPLICIT_VR);
    EXPECT_EQ(ds.GetFlags(), DS_METAHEADER_ABSENT | DS_LITTLE_ENDIAN | DS_IMPLICIT_VR);
}

TEST(DicomDS, CopyBetweenDataSets) {
    YDicomDS src;
    src.InitDS(DICOM_CLASS_UNKNOWN, DS_BIG_ENDIAN);
    uint8_t pre[128];
    // Every byte differs from the others, so a shifted or truncated copy would be noticed.
    for (int i = 0; i < 128; ++i) pre[i] = uint8_t(i);
    src.SetPreamble(pre, 128);
    DICOMELEMENT *rows = src.InsertElement(nullptr, 0, 0x00280010, 0, 0, 0);
    // 512 is 0x0200, whose two bytes differ. A missing or doubled swap would read back as 2.
    uint16_t r = 512;
    ASSERT_TRUE(src.SetShortValue(rows, &r, 1));
    ASSERT_TRUE(src.SetStringValue(src.InsertElement(nullptr, 0, 0x00100010, 0, 0, 0), "Doe^Jane", 1));
    DICOMELEMENT *seq = src.InsertElement(nullptr, 0, 0x00081140, 0, 0, 0);
    DICOMELEMENT *item = src.InsertElement(seq, 1, 0xFFFEE000, 0, 1, ELEMENT_INDEX_MAX);
    ASSERT_TRUE(src.SetStringValue(src.InsertElement(item, 1, 0x00081155, 0, 0, 0), "1.2.3.4", 1));
    ASSERT_TRUE(src.InsertElement(nullptr, 0, 0x00080050, 0, 0, 0)); // empty: not copied as a value

    YDicomDS dst;
    ASSERT_EQ(dst.CopyDS(nullptr, &src, nullptr), DICOM_SUCCESS);
    EXPECT_EQ(dst.GetFlags(), src.GetFlags()); // an empty target takes the flags and preamble
    uint8_t got[128];
    dst.GetPreamble(got, 128);
    EXPECT_EQ(std::memcmp(got, pre, 128), 0);
    uint16_t *v = dst.GetShortValue(dst.FindFirstElement(nullptr, 0x00280010, 1), 0, 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, 512);
    EXPECT_STREQ(dst.GetStringValue(dst.FindFirstElement(nullptr, 0x00081155, 0), 0, 1), "1.2.3.4");

    // into a data set of the other byte order that already has some tags
    YDicomDS mixed;
    DICOMELEMENT *old = mixed.InsertElement(nullptr, 0, 0x00280010, 0, 0, 0);
    uint16_t o = 7;
    ASSERT_TRUE(mixed.SetShortValue(old, &o, 1));
    DICOMELEMENT *mseq = mixed.InsertElement(nullptr, 0, 0x00081140, 0, 0, 0);
    // The target's sequence already holds an item of its own, to show whether copying merges,
    // replaces or appends.
    ASSERT_TRUE(mixed.InsertElement(mseq, 1, 0xFFFEE000, 0, 1, ELEMENT_INDEX_MAX));
    ASSERT_EQ(mixed.CopyDS(nullptr, &src, nullptr), DICOM_SUCCESS);
    // A target that already has elements keeps its own flags, so the big-endian source values must
    // be converted on the way.
    EXPECT_EQ(mixed.GetFlags(), 0x25);
    // old is still valid: the copy gave the existing element a new value instead of replacing the
    // node.
    EXPECT_EQ(*mixed.GetShortValue(old, 0, 1), 512); // replaced, converted to little endian
    uint8_t raw[2];
    // Reads the stored bytes directly, because GetShortValue converts as it reads. 512 in
    // little-endian order is 00 02.
    ASSERT_TRUE(mixed.GetValueFile()->Seek(old->nValuePosition, 0) && mixed.GetValueFile()->Read(raw, 2));
    EXPECT_EQ(raw[0], 0x00);
    EXPECT_EQ(raw[1], 0x02);
    int items = 0;
    for (DICOMELEMENT *i = mixed.GetChildElement(mseq, 1); i; i = mixed.GetNextElement(i, 1, 1)) ++items;
    EXPECT_EQ(items, 2); // the source's item added after its own
    EXPECT_EQ(mixed.CopyDS(nullptr, nullptr, nullptr), DICOM_ERROR_PARAMETER);
}

} // namespace
