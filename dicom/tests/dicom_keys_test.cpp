// Directory records: keys inserted, linked, walked, found and deleted in
// memory; saved and read back; the multi-referenced record rule at load;
// links that run in a circle.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace dictest;

constexpr uint32_t kItemTag = 0xFFFEE000u;

DICOMELEMENT *Child(YDicomDS &ds, DICOMELEMENT *k, uint32_t tag) { return ds.FindFirstElement(ds.GetChildElement(k, 1), tag, 1); }

uint32_t Link(YDicomDS &ds, DICOMELEMENT *holder, uint32_t tag) {
    DICOMELEMENT *e = holder ? Child(ds, holder, tag) : ds.FindFirstElement(nullptr, tag, 1);
    if (!e) return 0xDEAD;
    uint32_t *v = ds.GetLongValue(e, 0, 1);
    EXPECT_TRUE(v && *v == e->nKey) << std::hex << tag; // the value and the key field agree
    return e->nKey;
}

std::string Type(YDicomDS &ds, DICOMELEMENT *k) {
    const char *t = ds.GetValueKey(k);
    return t ? t : "(none)";
}

// patient P1 { study S1 { series R1 { image I1, image I2 } }, study S2 }, patient P2
struct Tree {
    YDicomDS ds;
    DICOMELEMENT *p1, *s1, *r1, *i1, *i2, *s2, *p2;
    Tree() {
        p1 = ds.InsertKey(nullptr, "PATIENT", 0);
        s1 = ds.InsertKey(p1, "STUDY", 0);
        r1 = ds.InsertKey(s1, "SERIES", 0);
        i1 = ds.InsertKey(r1, "IMAGE", 0);
        i2 = ds.InsertKey(r1, "IMAGE", 0);
        s2 = ds.InsertKey(p1, "STUDY", 0);
        p2 = ds.InsertKey(nullptr, "PATIENT", 0);
    }
};

TEST(DicomKeys, InsertLinksEachLevel) {
    YDicomDS ds;
    DICOMELEMENT *p = ds.InsertKey(nullptr, "PATIENT", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nKey, 1u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041200), 1u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041202), 1u);
    EXPECT_EQ(Type(ds, p), "PATIENT");
    EXPECT_EQ(Link(ds, p, 0x00041400), 0u);
    EXPECT_EQ(Link(ds, p, 0x00041420), 0u);
    // the in-use flag is a US holding 0xFFFF
    DICOMELEMENT *flag = Child(ds, p, 0x00041410);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->nVR, VR_US);
    uint16_t *f = ds.GetShortValue(flag, 0, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(*f, 0xFFFF);
    for (uint32_t tag : {0x00041432u, 0x00041500u, 0x00041510u, 0x00041511u, 0x00041512u})
        EXPECT_NE(Child(ds, p, tag), nullptr) << std::hex << tag;

    // a second root key takes the level's type and becomes the first's next
    DICOMELEMENT *q = ds.InsertKey(nullptr, "STUDY", 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->nKey, 2u);
    EXPECT_EQ(Type(ds, q), "PATIENT");
    EXPECT_EQ(Link(ds, p, 0x00041400), 2u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041200), 1u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041202), 2u);

    DICOMELEMENT *s = ds.InsertKey(p, "STUDY", 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Link(ds, p, 0x00041420), s->nKey);
    EXPECT_EQ(ds.GetParentKey(s), p);
    EXPECT_EQ(ds.GetParentKey(p), nullptr);
    EXPECT_EQ(ds.GetChildKey(p), s);
    // any element inside a key stands for the key
    EXPECT_EQ(ds.GetParentKey(Child(ds, s, 0x00041430)), p);
    EXPECT_EQ(ds.GetRootKey(Child(ds, s, 0x00041430)), p);
    // a parent that is no key refuses
    EXPECT_EQ(ds.InsertKey(ds.FindFirstElement(nullptr, 0x00041200, 1), "X", 0), nullptr);
}

TEST(DicomKeys, WalksAndFinds) {
    Tree t;
    YDicomDS &ds = t.ds;
    ASSERT_TRUE(t.p1 && t.s1 && t.r1 && t.i1 && t.i2 && t.s2 && t.p2);
    const std::vector<DICOMELEMENT *> order = {t.p1, t.s1, t.r1, t.i1, t.i2, t.s2, t.p2};
    std::vector<DICOMELEMENT *> seen;
    for (DICOMELEMENT *k = ds.GetFirstKey(nullptr, 0); k && seen.size() < 20; k = ds.GetNextKey(k, 0)) seen.push_back(k);
    EXPECT_EQ(seen, order);
    seen.clear();
    for (DICOMELEMENT *k = ds.GetLastKey(nullptr, 0); k && seen.size() < 20; k = ds.GetPrevKey(k, 0))
        seen.insert(seen.begin(), k);
    EXPECT_EQ(seen, order);

    EXPECT_EQ(ds.GetFirstKey(t.i2, 1), t.i1);
    EXPECT_EQ(ds.GetLastKey(t.i1, 1), t.i2);
    EXPECT_EQ(ds.GetLastKey(nullptr, 1), t.p2);
    EXPECT_EQ(ds.GetNextKey(t.s1, 1), t.s2);
    EXPECT_EQ(ds.GetPrevKey(t.s2, 1), t.s1);
    EXPECT_EQ(ds.GetPrevKey(t.s1, 1), nullptr);
    EXPECT_EQ(ds.GetRootKey(t.i2), t.p1);

    EXPECT_EQ(ds.FindFirstKey(nullptr, "IMAGE", 0), t.i1);
    EXPECT_EQ(ds.FindLastKey(nullptr, "IMAGE", 0), t.i2);
    EXPECT_EQ(ds.FindLastKey(nullptr, "STUDY", 0), t.s2);
    EXPECT_EQ(ds.FindFirstKey(nullptr, "IMAGE", 1), nullptr); // the root level has none
    EXPECT_EQ(ds.FindNextKey(t.s1, 0), t.s2);
    EXPECT_EQ(ds.FindPrevKey(t.s2, 1), t.s1);
    EXPECT_EQ(ds.FindNextKey(t.s2, 0), nullptr);
    EXPECT_EQ(ds.FindFirstKey(nullptr, "IMAG", 0), nullptr); // exact comparison

    // internal lookups
    EXPECT_EQ(ds.FindAttachKey(t.i1, 0x00041430), Child(ds, t.i1, 0x00041430));
    EXPECT_EQ(ds.FindAttachKey(t.i1, 0x00041200), ds.FindFirstElement(nullptr, 0x00041200, 1));
    EXPECT_EQ(ds.FindAttachKey(nullptr, kItemTag), t.p1);
    EXPECT_EQ(ds.FindAttachKey(t.p1, kItemTag), t.s1);
    EXPECT_EQ(ds.GetAvailableKey(), 8u);
}

TEST(DicomKeys, DeleteRelinksNeighbours) {
    Tree t;
    YDicomDS &ds = t.ds;
    const uint32_t s2 = t.s2->nKey, p2 = t.p2->nKey, i2 = t.i2->nKey;
    // the first study goes with everything below it
    ds.DeleteKey(t.s1);
    EXPECT_EQ(Link(ds, t.p1, 0x00041420), s2);
    EXPECT_EQ(ds.FindFirstKey(nullptr, "IMAGE", 0), nullptr);
    EXPECT_EQ(ds.FindFirstKey(nullptr, "SERIES", 0), nullptr);
    // a freed number is given again
    EXPECT_EQ(ds.GetAvailableKey(), 2u);
    (void)i2;
    // the last root key: (0004,1202) moves back
    ds.DeleteKey(ds.GetLastKey(nullptr, 1));
    EXPECT_EQ(Link(ds, nullptr, 0x00041202), t.p1->nKey);
    EXPECT_EQ(Link(ds, t.p1, 0x00041400), 0u);
    (void)p2;
    // the only root key: both root links 0
    ds.DeleteKey(t.p1);
    EXPECT_EQ(Link(ds, nullptr, 0x00041200), 0u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041202), 0u);
    EXPECT_EQ(ds.GetFirstKey(nullptr, 0), nullptr);
    DICOMELEMENT *seq = ds.FindFirstElement(nullptr, 0x00041220, 1);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(ds.GetChildElement(seq, 1), nullptr);
    // outside the directory: nothing happens
    ds.DeleteKey(seq);
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00041220, 1), nullptr);
}

TEST(DicomKeys, LinksInACircleEndTheWalk) {
    Tree t;
    YDicomDS &ds = t.ds;
    // the second image names the first as its next: the level is a circle
    DICOMELEMENT *n = Child(ds, t.i2, 0x00041400);
    ASSERT_NE(n, nullptr);
    n->nKey = t.i1->nKey;
    ds.GetFirstKey(t.i1, 1);
    ds.GetLastKey(t.i1, 1);
    ds.GetLastKey(nullptr, 0);
    // every call returns; a walk from outside follows the circle step by step
    for (DICOMELEMENT *k = ds.GetFirstKey(nullptr, 0); k && k != t.p2; k = ds.GetNextKey(k, 0))
        if (k == t.i2) break;
    EXPECT_EQ(ds.GetParentKey(t.i1), nullptr); // its level has no first key
    EXPECT_EQ(ds.FindFirstKey(nullptr, "NOTHING", 0), nullptr);
    ds.DeleteKey(t.r1); // ends, whatever it leaves
}

TEST(DicomKeys, SavedAndLoadedKeepTheirHierarchy) {
    TempDir dir;
    std::string path = dir.File("DICOMDIR");
    {
        Tree t;
        // the second image is also a multi-referenced record named by the first
        DICOMELEMENT *id = Child(t.ds, t.i2, 0x00041500);
        ASSERT_NE(id, nullptr);
        ASSERT_TRUE(t.ds.SetStringValue(id, "DIR\0IMG2\0", 2));
        DICOMELEMENT *m = t.ds.InsertElement(t.ds.GetChildElement(t.i1, 1), 0, 0x00041504, VR_UL, 0, ELEMENT_INDEX_MAX);
        ASSERT_NE(m, nullptr);
        m->nKey = t.i2->nKey;
        ASSERT_TRUE(t.ds.SetLongValue(m, &m->nKey, 1));
        ASSERT_EQ(t.ds.SaveDS(path.c_str(), DS_METAHEADER_PRESENT | DS_EXPLICIT_VR | DS_LITTLE_ENDIAN), DICOM_SUCCESS);
    }
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(path.c_str(), 0), DICOM_SUCCESS);
    std::vector<std::string> seen;
    for (DICOMELEMENT *k = ds.GetFirstKey(nullptr, 0); k && seen.size() < 20; k = ds.GetNextKey(k, 0)) {
        uint32_t depth = 0;
        for (DICOMELEMENT *p = ds.GetParentKey(k); p; p = ds.GetParentKey(p)) ++depth;
        seen.push_back(std::to_string(depth) + Type(ds, k));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0PATIENT", "1STUDY", "2SERIES", "3IMAGE", "3IMAGE", "1STUDY",
                                               "0PATIENT"}));
    // the record that named the other took its file ID and lost its offset
    DICOMELEMENT *i1 = ds.FindFirstKey(nullptr, "IMAGE", 0);
    ASSERT_NE(i1, nullptr);
    EXPECT_EQ(Child(ds, i1, 0x00041504), nullptr);
    char buf[64] = {};
    ASSERT_GT(ds.GetConvertValue(Child(ds, i1, 0x00041500), buf), 0u);
    EXPECT_STREQ(buf, "DIR\\IMG2");
}

} // namespace
