// Directory records: keys inserted, linked, walked, found and deleted in
// memory; saved and read back; the multi-referenced record rule at load;
// links that run in a circle.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace dictest;

// Tag of a sequence item, (FFFE,E000). A directory key is such an item, so FindAttachKey given
// this tag answers the first key one level below the start, or the first root key for nullptr.
constexpr uint32_t kItemTag = 0xFFFEE000u;

// Goes down to the first element inside the key and searches from there, so a hit belongs to the
// record. A missing tag gives nullptr, which the callers test for.
DICOMELEMENT *Child(YDicomDS &ds, DICOMELEMENT *k, uint32_t tag) { return ds.FindFirstElement(ds.GetChildElement(k, 1), tag, 1); }

// Reads a link element either from a record or, with a null holder, from the top of the data set.
// In memory these elements hold key numbers, not file offsets. 0 is a real answer, "no such
// record", so a missing element answers 0xDEAD instead, far above the handful of numbers these
// small trees use.
uint32_t Link(YDicomDS &ds, DICOMELEMENT *holder, uint32_t tag) {
    DICOMELEMENT *e = holder ? Child(ds, holder, tag) : ds.FindFirstElement(nullptr, tag, 1);
    if (!e) return 0xDEAD;
    uint32_t *v = ds.GetLongValue(e, 0, 1);
    EXPECT_TRUE(v && *v == e->nKey) << std::hex << tag; // the value and the key field agree
    return e->nKey;
}

// A null type must not reach the std::string constructor, so it becomes "(none)", which no
// expected type equals.
std::string Type(YDicomDS &ds, DICOMELEMENT *k) {
    const char *t = ds.GetValueKey(k);
    return t ? t : "(none)";
}

// patient P1 { study S1 { series R1 { image I1, image I2 } }, study S2 }, patient P2
struct Tree {
    // Owns every element the pointers below refer to. After DeleteKey on a record, the pointers to
    // it and to the records below it must not be used.
    YDicomDS ds;
    DICOMELEMENT *p1, *s1, *r1, *i1, *i2, *s2, *p2;
    Tree() {
        // The insertion order is also the depth-first order and fixes the numbers the tests rely
        // on: p1 is 1, s1 2, r1 3, i1 4, i2 5, s2 6 and p2 7. Inserting in another order would
        // change the free numbers expected after a delete.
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
    // (0004,1200) names the first root record and (0004,1202) the last. With a single root key
    // both name key 1.
    EXPECT_EQ(Link(ds, nullptr, 0x00041200), 1u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041202), 1u);
    EXPECT_EQ(Type(ds, p), "PATIENT");
    // 0 in (0004,1400) means no next record on the level, and 0 in (0004,1420) means no level
    // below.
    EXPECT_EQ(Link(ds, p, 0x00041400), 0u);
    EXPECT_EQ(Link(ds, p, 0x00041420), 0u);
    // the in-use flag is a US holding 0xFFFF
    DICOMELEMENT *flag = Child(ds, p, 0x00041410);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->nVR, VR_US);
    uint16_t *f = ds.GetShortValue(flag, 0, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(*f, 0xFFFF);
    // InsertKey also creates these elements when there is no value for them yet. DropEmpty further
    // down relies on the same five tags.
    for (uint32_t tag : {0x00041432u, 0x00041500u, 0x00041510u, 0x00041511u, 0x00041512u})
        EXPECT_NE(Child(ds, p, tag), nullptr) << std::hex << tag;

    // a second root key takes the level's type and becomes the first's next
    DICOMELEMENT *q = ds.InsertKey(nullptr, "STUDY", 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->nKey, 2u);
    EXPECT_EQ(Type(ds, q), "PATIENT");
    // Appending q changes two links, p's next from 0 to 2 and the last root from 1 to 2, while the
    // first root stays 1.
    EXPECT_EQ(Link(ds, p, 0x00041400), 2u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041200), 1u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041202), 2u);

    DICOMELEMENT *s = ds.InsertKey(p, "STUDY", 0);
    ASSERT_NE(s, nullptr);
    // The first key below p is named by p's lower-level link, which was 0 until now.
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
    // The constructor of Tree checks nothing, so a failed insert is caught here before any pointer
    // is used.
    ASSERT_TRUE(t.p1 && t.s1 && t.r1 && t.i1 && t.i2 && t.s2 && t.p2);
    const std::vector<DICOMELEMENT *> order = {t.p1, t.s1, t.r1, t.i1, t.i2, t.s2, t.p2};
    std::vector<DICOMELEMENT *> seen;
    // With 0 as the last argument the walk goes down into lower levels as well as along them. The
    // limit of 20, well above the seven keys, turns a link error that loops into a failed
    // comparison instead of a hang.
    for (DICOMELEMENT *k = ds.GetFirstKey(nullptr, 0); k && seen.size() < 20; k = ds.GetNextKey(k, 0)) seen.push_back(k);
    EXPECT_EQ(seen, order);
    seen.clear();
    // Walks backwards and puts each key in front of the earlier ones, so a correct walk ends up in
    // the same forward order.
    for (DICOMELEMENT *k = ds.GetLastKey(nullptr, 0); k && seen.size() < 20; k = ds.GetPrevKey(k, 0))
        seen.insert(seen.begin(), k);
    EXPECT_EQ(seen, order);

    // With 1 as the last argument the answer stays on the level of the given key, and any key of
    // that level may be the start. A null start means the root level.
    EXPECT_EQ(ds.GetFirstKey(t.i2, 1), t.i1);
    EXPECT_EQ(ds.GetLastKey(t.i1, 1), t.i2);
    EXPECT_EQ(ds.GetLastKey(nullptr, 1), t.p2);
    // s2 is next on the level, although r1, i1 and i2 lie between s1 and s2 in the depth-first
    // order.
    EXPECT_EQ(ds.GetNextKey(t.s1, 1), t.s2);
    EXPECT_EQ(ds.GetPrevKey(t.s2, 1), t.s1);
    EXPECT_EQ(ds.GetPrevKey(t.s1, 1), nullptr);
    // Climbs through all levels: i2, r1, s1, then p1, which has no parent.
    EXPECT_EQ(ds.GetRootKey(t.i2), t.p1);

    EXPECT_EQ(ds.FindFirstKey(nullptr, "IMAGE", 0), t.i1);
    EXPECT_EQ(ds.FindLastKey(nullptr, "IMAGE", 0), t.i2);
    EXPECT_EQ(ds.FindLastKey(nullptr, "STUDY", 0), t.s2);
    EXPECT_EQ(ds.FindFirstKey(nullptr, "IMAGE", 1), nullptr); // the root level has none
    // No type is passed: the search looks for the type of the start key. From s1 it passes SERIES
    // and both IMAGE records before it meets the next STUDY.
    EXPECT_EQ(ds.FindNextKey(t.s1, 0), t.s2);
    EXPECT_EQ(ds.FindPrevKey(t.s2, 1), t.s1);
    // Only p2 follows s2, and that is a PATIENT.
    EXPECT_EQ(ds.FindNextKey(t.s2, 0), nullptr);
    EXPECT_EQ(ds.FindFirstKey(nullptr, "IMAG", 0), nullptr); // exact comparison

    // internal lookups
    EXPECT_EQ(ds.FindAttachKey(t.i1, 0x00041430), Child(ds, t.i1, 0x00041430));
    // (0004,1200) stands outside the records, so it is found at the top of the data set even when
    // the start is a key deep inside.
    EXPECT_EQ(ds.FindAttachKey(t.i1, 0x00041200), ds.FindFirstElement(nullptr, 0x00041200, 1));
    EXPECT_EQ(ds.FindAttachKey(nullptr, kItemTag), t.p1);
    EXPECT_EQ(ds.FindAttachKey(t.p1, kItemTag), t.s1);
    // Numbers 1 to 7 are taken by the tree, which leaves 8 as the lowest free one.
    EXPECT_EQ(ds.GetAvailableKey(), 8u);
}

TEST(DicomKeys, DeleteRelinksNeighbours) {
    Tree t;
    YDicomDS &ds = t.ds;
    // Taken as plain numbers before any delete, so that no check has to read through a pointer to
    // a record that is gone.
    const uint32_t s2 = t.s2->nKey, p2 = t.p2->nKey, i2 = t.i2->nKey;
    // the first study goes with everything below it
    ds.DeleteKey(t.s1);
    // p1's lower-level link named s1, number 2, and must now name the next study, number 6. A link
    // left at 2 would cut s2 off from the tree.
    EXPECT_EQ(Link(ds, t.p1, 0x00041420), s2);
    EXPECT_EQ(ds.FindFirstKey(nullptr, "IMAGE", 0), nullptr);
    EXPECT_EQ(ds.FindFirstKey(nullptr, "SERIES", 0), nullptr);
    // a freed number is given again
    EXPECT_EQ(ds.GetAvailableKey(), 2u);
    (void)i2;
    // the last root key: (0004,1202) moves back
    ds.DeleteKey(ds.GetLastKey(nullptr, 1));
    // Deleting p2 touches two places: the last root link goes from 7 back to 1, and p1, which had
    // p2 as its next, gets 0.
    EXPECT_EQ(Link(ds, nullptr, 0x00041202), t.p1->nKey);
    EXPECT_EQ(Link(ds, t.p1, 0x00041400), 0u);
    (void)p2;
    // the only root key: both root links 0
    ds.DeleteKey(t.p1);
    EXPECT_EQ(Link(ds, nullptr, 0x00041200), 0u);
    EXPECT_EQ(Link(ds, nullptr, 0x00041202), 0u);
    EXPECT_EQ(ds.GetFirstKey(nullptr, 0), nullptr);
    // The record sequence (0004,1220) itself outlives its last record and stays as an empty
    // sequence.
    DICOMELEMENT *seq = ds.FindFirstElement(nullptr, 0x00041220, 1);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(ds.GetChildElement(seq, 1), nullptr);
    // outside the directory: nothing happens
    ds.DeleteKey(seq);
    // seq is an element but no key and lies in no record, so DeleteKey must leave it where it is.
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00041220, 1), nullptr);
}

TEST(DicomKeys, LinksInACircleEndTheWalk) {
    Tree t;
    YDicomDS &ds = t.ds;
    // the second image names the first as its next: the level is a circle
    DICOMELEMENT *n = Child(ds, t.i2, 0x00041400);
    ASSERT_NE(n, nullptr);
    // Closes the ring i1 to i2 to i1, that is 4, 5, 4. Only the key field is changed, not the
    // stored value, and the walks below already see the ring through it.
    n->nKey = t.i1->nKey;
    // The answers of these three calls are not checked. What counts is that each one returns, as a
    // search for the end of this level has no end to find.
    ds.GetFirstKey(t.i1, 1);
    ds.GetLastKey(t.i1, 1);
    ds.GetLastKey(nullptr, 0);
    // every call returns; a walk from outside follows the circle step by step
    for (DICOMELEMENT *k = ds.GetFirstKey(nullptr, 0); k && k != t.p2; k = ds.GetNextKey(k, 0))
        if (k == t.i2) break;
    // A parent is found through the first key of the level, the one its lower-level link names.
    // Going back from i1 leads to i2 and then to i1 again, so no first key turns up and the answer
    // is null.
    EXPECT_EQ(ds.GetParentKey(t.i1), nullptr); // its level has no first key
    // No record has this type, so the search cannot stop early on a hit and has to end by itself
    // in spite of the ring.
    EXPECT_EQ(ds.FindFirstKey(nullptr, "NOTHING", 0), nullptr);
    ds.DeleteKey(t.r1); // ends, whatever it leaves
}

TEST(DicomKeys, SavedAndLoadedKeepTheirHierarchy) {
    TempDir dir;
    std::string path = dir.File("DICOMDIR");
    {
        // The tree lives only in this block. It is gone before the file is loaded, so what is
        // checked below can come from the file alone.
        Tree t;
        // the second image is also a multi-referenced record named by the first
        DICOMELEMENT *id = Child(t.ds, t.i2, 0x00041500);
        ASSERT_NE(id, nullptr);
        // Two values, each ended by its own NUL, with the count 2 telling where the list stops. In
        // the file ID they are the path parts DIR and IMG2.
        ASSERT_TRUE(t.ds.SetStringValue(id, "DIR\0IMG2\0", 2));
        // (0004,1504) is the link from a record to a multi-referenced one. It goes in beside the
        // first element of i1, hence inside that record.
        DICOMELEMENT *m = t.ds.InsertElement(t.ds.GetChildElement(t.i1, 1), 0, 0x00041504, VR_UL, 0, ELEMENT_INDEX_MAX);
        ASSERT_NE(m, nullptr);
        // Key field and value are both set to i2's number, 5, because a link counts as consistent
        // only when the two agree, as Link checks for the others.
        m->nKey = t.i2->nKey;
        ASSERT_TRUE(t.ds.SetLongValue(m, &m->nKey, 1));
        // A DICOMDIR has to be written with a meta header in explicit VR little endian. In the
        // file the links are byte offsets, so the key numbers used in memory do not survive as
        // such.
        ASSERT_EQ(t.ds.SaveDS(path.c_str(), DS_METAHEADER_PRESENT | DS_EXPLICIT_VR | DS_LITTLE_ENDIAN), DICOM_SUCCESS);
    }
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(path.c_str(), 0), DICOM_SUCCESS);
    std::vector<std::string> seen;
    for (DICOMELEMENT *k = ds.GetFirstKey(nullptr, 0); k && seen.size() < 20; k = ds.GetNextKey(k, 0)) {
        // The depth is the number of parents above the key. An image passes series, study and
        // patient, giving "3IMAGE", while a patient gives "0PATIENT".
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
    // The two parts of the file ID come back as one text joined by a backslash, so "DIR" and
    // "IMG2" read as DIR\IMG2.
    ASSERT_GT(ds.GetConvertValue(Child(ds, i1, 0x00041500), buf), 0u);
    EXPECT_STREQ(buf, "DIR\\IMG2");
}

} // namespace

// ---- directories of outside tools, against pydicom's FileSet and dcdirdmp ----------------------

#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace dictest;

// Sample directories from the installed python3-pydicom package. Without it the first copy in the
// test below fails and stops that test.
const std::string kDirTests = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests";

// Answers what the command wrote to standard output. The exit status is dropped, and a command
// that cannot start gives an empty text, so callers notice a failure only by comparing the output.
// Those that also want error output add 2>&1.
std::string Shell(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// "depth<TAB>type<TAB>file ID" per key, depth first
std::vector<std::string> OurTree(YDicomDS &ds) {
    std::vector<std::string> out;
    // Both limits are there for damaged links: the walk ends after 100000 keys and the climb to
    // the root after 64 levels, so a bad file gives a wrong tree rather than a test that never
    // ends.
    for (DICOMELEMENT *k = ds.GetFirstKey(nullptr, 0); k && out.size() < 100000; k = ds.GetNextKey(k, 0)) {
        uint32_t depth = 0;
        for (DICOMELEMENT *p = ds.GetParentKey(k); p && depth < 64; p = ds.GetParentKey(p)) ++depth;
        const char *t = ds.GetValueKey(k);
        std::string id;
        DICOMELEMENT *fid = ds.FindFirstElement(ds.GetChildElement(k, 1), 0x00041500, 1);
        if (fid && fid->nLength) {
            // GetConvertValue is not told how large the buffer is, so it is sized from the value
            // with room to spare: a 10-byte file ID gets 84 bytes.
            std::vector<char> buf(fid->nLength * 2 + 64);
            ds.GetConvertValue(fid, buf.data());
            id = buf.data();
        }
        out.push_back(std::to_string(depth) + "\t" + (t ? t : "") + "\t" + id);
    }
    return out;
}

// Runs the script once for all paths. Its output has a "# path" line before the records of each
// file, and that path becomes the map key. Paths are put in single quotes, so they must not
// contain one.
std::map<std::string, std::vector<std::string>> PydicomTrees(const std::vector<std::string> &paths) {
    std::string cmd = "/usr/bin/python3 " YX_SOURCE_DIR "/dicom/tests/pydicom_dirtree.py";
    for (auto &p : paths) cmd += " '" + p + "'";
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(Shell(cmd));
    std::string line, current;
    while (std::getline(in, line)) {
        // The bare out[current] after the comma creates the entry at once, so a file without
        // records still appears, with an empty list.
        if (line.rfind("# ", 0) == 0) current = line.substr(2), out[current];
        else out[current].push_back(line);
    }
    return out;
}

// dcdirdmp's hierarchy: tabs give the depth, the first word the type, and
// an "->" line the file ID of the record above it
std::vector<std::string> DcdirdmpTree(const std::string &path) {
    std::vector<std::string> out;
    std::istringstream in(Shell("dcdirdmp '" + path + "' 2>&1"));
    std::string line;
    while (std::getline(in, line)) {
        size_t tabs = line.find_first_not_of('\t');
        // Skips blank lines and lines made of tabs only, which name no record.
        if (tabs == std::string::npos) continue;
        std::string rest = line.substr(tabs);
        rest.erase(0, rest.find_first_not_of(' '));
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
        if (rest.rfind("-> ", 0) == 0) {
            // Completes the record pushed last: after "3\tIMAGE\t" a line "-> DATA\IMG0" makes it
            // "3\tIMAGE\tDATA\IMG0", the form OurTree gives. An arrow before any record is
            // dropped.
            if (!out.empty()) out.back() += rest.substr(3);
            continue;
        }
        const std::string type = rest.substr(0, rest.find(' '));
        out.push_back(std::to_string(tabs) + "\t" + type + "\t");
    }
    return out;
}

// dcdirdmp shows only the first word of a type
std::vector<std::string> FirstWords(std::vector<std::string> v) {
    for (auto &s : v) {
        size_t a = s.find('\t'), b = s.find('\t', a + 1);
        size_t sp = s.find(' ', a + 1);
        // Cuts from the first space up to the second tab, so "1\tHANGING PROTOCOL\tX" becomes
        // "1\tHANGING\tX". The test sp < b leaves spaces in the file ID alone.
        if (sp != std::string::npos && sp < b) s.erase(sp, b - sp);
    }
    return v;
}

TEST(DicomKeysOracle, HierarchiesMatchPydicomAndDcdirdmp) {
    TempDir dir;
    // directories made by dcmtk and gdcm over pydicom's sample folders
    const std::string folder = dir.File("set");
    // The samples are copied because the tools write their directory into the folder they work on.
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && cp -r '" + kDirTests + "/77654033' '" + kDirTests +
                           "/98892001' '" + kDirTests + "/98892003' '" + folder + "'")
                              .c_str()),
              0);
    // Both tools run inside the folder, so the file IDs they record are relative to it.
    ASSERT_EQ(std::system(("cd '" + folder + "' && dcmmkdir -q +r +I 77654033 98892001 98892003 && "
                           "gdcmgendir -i . -r -o GDCMDIR > /dev/null")
                              .c_str()),
              0);
    std::vector<std::string> sources = {folder + "/DICOMDIR", folder + "/GDCMDIR"};
    for (const char *n : {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered",
                          "TINY_ALPHA/DICOMDIR"})
        sources.push_back(kDirTests + "/" + n);
    // each saved unchanged must read back with the same hierarchy
    std::vector<std::string> all = sources;
    // The second half of the list mirrors the first: with 7 sources, all[7] is the saved copy of
    // all[0].
    for (size_t i = 0; i < sources.size(); ++i) all.push_back(dir.File("saved" + std::to_string(i)));
    std::map<std::string, std::vector<std::string>> ours;
    for (size_t i = 0; i < sources.size(); ++i) {
        YDicomDS ds;
        ASSERT_EQ(ds.LoadDS(sources[i].c_str(), 0), DICOM_SUCCESS) << sources[i];
        ours[sources[i]] = OurTree(ds);
        EXPECT_GT(ours[sources[i]].size(), 0u) << sources[i];
        ASSERT_EQ(ds.SaveDS(all[sources.size() + i].c_str(), 0), DICOM_SUCCESS) << sources[i];
        YDicomDS back;
        ASSERT_EQ(back.LoadDS(all[sources.size() + i].c_str(), 0), DICOM_SUCCESS);
        EXPECT_EQ(OurTree(back), ours[sources[i]]) << sources[i];
        // The copy is expected to show the tree of its source, so the outside readers below check
        // the writer as well as the loader.
        ours[all[sources.size() + i]] = ours[sources[i]];
    }
    std::map<std::string, std::vector<std::string>> theirs = PydicomTrees(all);
    for (auto &p : all) {
        SCOPED_TRACE(p);
        // A path the script did not report gives an empty list here and fails, since each of our
        // trees was checked to have at least one record.
        EXPECT_EQ(ours[p], theirs[p]);
        EXPECT_EQ(FirstWords(ours[p]), DcdirdmpTree(p));
        // dcmdump reads the saved ones
        if (p.find("saved") != std::string::npos)
            EXPECT_EQ(std::system(("dcmdump -q '" + p + "' > /dev/null").c_str()), 0);
    }
}

// the value's text as its bytes (the writer pads odd lengths)
void Put(YDicomDS &ds, DICOMELEMENT *key, uint32_t tag, const char *text) {
    DICOMELEMENT *parent = key;
    DICOMELEMENT *e = key ? ds.FindFirstElement(ds.GetChildElement(key, 1), tag, 1)
                          : ds.FindFirstElement(nullptr, tag, 1);
    // With a key the new element becomes its child (1), without one it goes in at the top level
    // (0).
    if (!e) e = ds.InsertElement(parent, parent ? 1 : 0, tag, 0, 0, ELEMENT_INDEX_MAX);
    // A failed ASSERT leaves only this helper. The calling test goes on with the failure recorded.
    ASSERT_NE(e, nullptr) << std::hex << tag;
    ASSERT_TRUE(ds.SetBinaryValue(e, text, uint32_t(strlen(text)))) << std::hex << tag;
}

// Empty conditional elements a record does not need.
void DropEmpty(YDicomDS &ds, DICOMELEMENT *key) {
    // InsertKey adds these five to every record. Run it before the values are put in: Put inserts
    // again whichever of them an image needs, and patient, study and series go without.
    for (uint32_t tag : {0x00041432u, 0x00041500u, 0x00041510u, 0x00041511u, 0x00041512u}) {
        DICOMELEMENT *e = ds.FindFirstElement(ds.GetChildElement(key, 1), tag, 1);
        // Only elements of zero length go, so a value already set is kept.
        if (e && e->nLength == 0) ds.DeleteElement(e);
    }
}

TEST(DicomKeysOracle, ABuiltDirectoryReadsInPydicomDcdirdmpAndDciodvfy) {
    TempDir dir;
    YDicomDS ds;
    ASSERT_EQ(ds.InitDS(DICOM_CLASS_BASIC_DIRECTORY, 0), DICOM_SUCCESS);
    Put(ds, nullptr, 0x00041130, "YORVEX");
    // 0 in (0004,1212) states that the directory has no known inconsistencies.
    const uint16_t consistent = 0;
    ASSERT_TRUE(ds.SetShortValue(ds.FindFirstElement(nullptr, 0x00041212, 1), &consistent, 1));
    Put(ds, nullptr, 0x00020003, "1.2.826.0.1.3680043.9.9999.1");
    Put(ds, nullptr, 0x00020012, "1.2.826.0.1.3680043.9.9999");
    DICOMELEMENT *version = ds.InsertElement(nullptr, 0, 0x00020001, 0, 0, ELEMENT_INDEX_MAX);
    ASSERT_NE(version, nullptr);
    // The meta header version is the bytes 00 01. Put cannot write it, since strlen would stop at
    // the leading zero and give length 0.
    const uint8_t v[2] = {0, 1};
    ASSERT_TRUE(ds.SetBinaryValue(version, v, 2));

    std::vector<std::string> expect;
    for (int p = 0; p < 2; ++p) {
        DICOMELEMENT *patient = ds.InsertKey(nullptr, "PATIENT", 0);
        ASSERT_NE(patient, nullptr);
        DropEmpty(ds, patient);
        Put(ds, patient, 0x00100010, p ? "Roe^Jane" : "Doe^John");
        Put(ds, patient, 0x00100020, p ? "P2" : "P1");
        DICOMELEMENT *study = ds.InsertKey(patient, "STUDY", 0);
        DropEmpty(ds, study);
        Put(ds, study, 0x00080020, "20240101");
        Put(ds, study, 0x00080030, "120000");
        Put(ds, study, 0x00081030, "Study");
        Put(ds, study, 0x0020000D, p ? "1.2.3.2" : "1.2.3.1");
        Put(ds, study, 0x00200010, "1");
        Put(ds, study, 0x00080050, "A1");
        DICOMELEMENT *series = ds.InsertKey(study, "SERIES", 0);
        DropEmpty(ds, series);
        Put(ds, series, 0x00080060, "CT");
        Put(ds, series, 0x0020000E, p ? "1.2.3.2.1" : "1.2.3.1.1");
        Put(ds, series, 0x00200011, "1");
        for (int i = 0; i < 3; ++i) {
            DICOMELEMENT *image = ds.InsertKey(series, "IMAGE", 0);
            ASSERT_NE(image, nullptr);
            DropEmpty(ds, image);
            // Gives 0, 1, 2 for the first patient and 10, 11, 12 for the second, so file IDs and
            // instance UIDs stay unique across the directory.
            const std::string n = std::to_string(p * 10 + i);
            Put(ds, image, 0x00041500, ("DATA\\IMG" + n).c_str());
            Put(ds, image, 0x00041510, "1.2.840.10008.5.1.4.1.1.2");
            Put(ds, image, 0x00041511, ("1.2.3.9." + n).c_str());
            Put(ds, image, 0x00041512, "1.2.840.10008.1.2.1");
            Put(ds, image, 0x00200013, std::to_string(i + 1).c_str());
        }
        // the middle image goes again
        DICOMELEMENT *first = ds.GetChildKey(series);
        ds.DeleteKey(ds.GetNextKey(first, 1));
    }
    // and a third patient, inserted and deleted
    DICOMELEMENT *gone = ds.InsertKey(nullptr, "PATIENT", 1);
    ASSERT_NE(gone, nullptr);
    // p2 must become the last root record again, or the saved file would point to a record that is
    // gone.
    ds.DeleteKey(gone);

    const std::vector<std::string> tree = OurTree(ds);
    // Each patient leaves five records, itself, a study, a series and two images, so two patients
    // give 10. Entries 3 and 4 are the first patient's images, with IMG1 missing between them.
    ASSERT_EQ(tree.size(), 10u);
    EXPECT_EQ(tree[3], "3\tIMAGE\tDATA\\IMG0");
    EXPECT_EQ(tree[4], "3\tIMAGE\tDATA\\IMG2");
    const std::string path = dir.File("DICOMDIR");
    ASSERT_EQ(ds.SaveDS(path.c_str(), DS_METAHEADER_PRESENT | DS_EXPLICIT_VR | DS_LITTLE_ENDIAN), DICOM_SUCCESS);
    EXPECT_EQ(PydicomTrees({path})[path], tree);
    // All types here are single words, so the tree is compared without FirstWords.
    EXPECT_EQ(DcdirdmpTree(path), tree);
    const std::string report = Shell("dciodvfy '" + path + "' 2>&1");
    // Proves that dciodvfy ran and recognised the directory. Without this an empty report would
    // pass the search for errors below.
    EXPECT_NE(report.find("BasicDirectory"), std::string::npos) << report;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

} // namespace
