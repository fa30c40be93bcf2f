// The IOD table and what data sets do with it: classes, skeletons, modules,
// the module view and the conformance check; skeletons and faulty files
// against dciodvfy, sample files' classes against pydicom.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

// own namespace: the tests of a program are compiled as one unit
namespace dicom_iod_test {

namespace {

using namespace dictest;

DICOMIOD *Child(DICOMIOD *n) { return YDicomIOD::GetChild(n); }
// The 1 keeps the walk on one level: it goes from sibling to sibling and ends with null after the
// last.
DICOMIOD *Next(DICOMIOD *n) { return YDicomIOD::GetNext(n, 1); }

// Pairs code and usage in table order, so that one comparison checks order, completeness and usage
// together.
std::vector<std::pair<uint32_t, uint16_t>> Children(DICOMIOD *n) {
    std::vector<std::pair<uint32_t, uint16_t>> out;
    for (DICOMIOD *c = Child(n); c; c = Next(c)) out.emplace_back(c->nCode, c->nUsage);
    return out;
}

// Searches direct children only. An attribute inside a sequence is reached by calling it again on
// the sequence's node, as done with refPatient below. Null means there is no such child.
DICOMIOD *ChildWithCode(DICOMIOD *n, uint32_t code) {
    for (DICOMIOD *c = Child(n); c; c = Next(c))
        if (c->nCode == code) return c;
    return nullptr;
}

// "(absent)" tells a missing element from one that is present with an empty value. The conversion
// is not given the buffer's size, so use this for short values such as UIDs.
std::string Text(YDicomDS &ds, uint32_t tag) {
    DICOMELEMENT *e = ds.FindFirstElement(nullptr, tag, 1);
    if (!e) return "(absent)";
    char buf[256] = {};
    ds.GetConvertValue(e, buf);
    return buf;
}

constexpr uint16_t M = DICOM_IOD_USAGE_M, C = DICOM_IOD_USAGE_C, U = DICOM_IOD_USAGE_U;

TEST(DicomIOD, TheTableAsBuilt) {
    // classes in their table order, retired ones after 84
    std::vector<uint32_t> order;
    for (DICOMIOD *c = YDicomIOD::GetFirst(nullptr, 1); c; c = Next(c)) order.push_back(c->nCode);
    // Must be an ASSERT: the iterator arithmetic below needs the full length.
    ASSERT_EQ(order.size(), size_t(DICOM_CLASS_MAX));
    // A class number is not a position in the table: 5 follows 3, because 4 and 6 stand in the
    // tail. The tail's 15 entries start at position 77, which makes 92 classes.
    EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 6), (std::vector<uint32_t>{0, 1, 2, 3, 5, 7}));
    EXPECT_EQ(std::vector<uint32_t>(order.begin() + 77, order.end()),
              (std::vector<uint32_t>{4, 6, 8, 16, 53, 54, 66, 67, 85, 86, 87, 88, 89, 90, 91}));

    DICOMIOD *cr = YDicomIOD::FindClass(DICOM_CLASS_CR_IMAGE_STORAGE);
    ASSERT_NE(cr, nullptr);
    EXPECT_STREQ(cr->pszName, "Computed Radiography Image Storage");
    EXPECT_STREQ(cr->pszDescription, "1.2.840.10008.5.1.4.1.1.1");
    EXPECT_EQ(cr->nUsage, U);
    // The codes 0 to 14 are complete and in order; only 8, the contrast module, is conditional.
    EXPECT_EQ(Children(cr), (std::vector<std::pair<uint32_t, uint16_t>>{
                                {0, M}, {1, M}, {2, U}, {3, M}, {4, M}, {5, M}, {6, M}, {7, M}, {8, C}, {9, M},
                                {10, U}, {11, U}, {12, U}, {13, U}, {14, M}}));
    EXPECT_EQ(YDicomIOD::GetCountModule(DICOM_CLASS_CR_IMAGE_STORAGE), 15u);
    // What the description holds depends on the node: a class keeps its UID there, a conditional
    // module the text of its condition.
    EXPECT_STREQ(YDicomIOD::FindModule(DICOM_CLASS_CR_IMAGE_STORAGE, DICOM_MODULE_CONTRAST_BOLUS)->pszDescription,
                 "Required if contrast media was used in this image.");
    // The index counts from 0 within the class. It equals the module code here only because this
    // class holds modules 0 to 14 without a gap, and 15 is the first index past the end.
    EXPECT_EQ(YDicomIOD::FindIndexModule(DICOM_CLASS_CR_IMAGE_STORAGE, 3)->nCode, 3u);
    EXPECT_EQ(YDicomIOD::FindIndexModule(DICOM_CLASS_CR_IMAGE_STORAGE, 15), nullptr);
    DICOMIOD *patient = YDicomIOD::FindModule(DICOM_CLASS_CR_IMAGE_STORAGE, DICOM_MODULE_PATIENT);
    ASSERT_NE(patient, nullptr);
    DICOMIOD *name = ChildWithCode(patient, 0x00100010);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->pszName, "Patient's Name");
    // Type 2 means that the attribute must be present but may be empty.
    EXPECT_EQ(name->nUsage, DICOM_IOD_USAGE_2);
    EXPECT_EQ(ChildWithCode(patient, 0x00100020)->nUsage, DICOM_IOD_USAGE_2);
    DICOMIOD *refPatient = ChildWithCode(patient, 0x00081120);
    ASSERT_NE(refPatient, nullptr);
    EXPECT_EQ(refPatient->nUsage, DICOM_IOD_USAGE_3);
    EXPECT_NE(ChildWithCode(refPatient, 0x00081150), nullptr); // the macro, expanded below the sequence
    EXPECT_NE(ChildWithCode(refPatient, 0x00081155), nullptr);
    EXPECT_NE(strstr(patient->pszName, "Patient"), nullptr);

    // the basic directory: the record sequence holds the 22 key modules
    DICOMIOD *dir = YDicomIOD::FindClass(DICOM_CLASS_BASIC_DIRECTORY);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(Children(dir), (std::vector<std::pair<uint32_t, uint16_t>>{{148, M}, {149, M}}));
    // The records hang two levels down: module 149 holds the sequence, and the sequence node has
    // the key modules as its children.
    DICOMIOD *records = ChildWithCode(YDicomIOD::FindModule(DICOM_CLASS_BASIC_DIRECTORY, 149), 0x00041220);
    ASSERT_NE(records, nullptr);
    std::vector<uint32_t> keys;
    for (auto &[code, usage] : Children(records)) {
        keys.push_back(code);
        EXPECT_EQ(usage, U);
    }
    std::vector<uint32_t> expected;
    // 150 to 168 are 19 codes, and the three appended ones make 22.
    for (uint32_t k = 150; k <= 168; ++k) expected.push_back(k);
    expected.insert(expected.end(), {199, 217, 218});
    EXPECT_EQ(keys, expected);
    DICOMIOD *pk = ChildWithCode(records, DICOM_MODULE_PATIENT_KEY);
    std::vector<uint32_t> head;
    // Stops after ten children, since only the start of the long list is compared.
    for (DICOMIOD *c = Child(pk); c && head.size() < 10; c = Next(c)) head.push_back(c->nCode);
    EXPECT_EQ(head, (std::vector<uint32_t>{0x00041400, 0x00041410, 0x00041420, 0x00041430, 0x00041432, 0x00041500,
                                           0x00041510, 0x00041511, 0x00041512, 0x00080005}));
    EXPECT_EQ(ChildWithCode(pk, 0x00100010)->nUsage, DICOM_IOD_USAGE_2);
    // Patient ID is type 1 in the directory key but type 2 in the Patient module above: usage
    // belongs to the node and not to the tag.
    EXPECT_EQ(ChildWithCode(pk, 0x00100020)->nUsage, DICOM_IOD_USAGE_1);

    // the bi-plane sequence of class 16 holds modules
    DICOMIOD *biplane = ChildWithCode(YDicomIOD::FindModule(16, 54), 0x00285000);
    ASSERT_NE(biplane, nullptr);
    std::vector<uint32_t> inner;
    for (auto &[code, usage] : Children(biplane)) inner.push_back(code);
    // The order is the table's own and not ascending: 56 comes ahead of 44.
    EXPECT_EQ(inner, (std::vector<uint32_t>{56, 44, 45, 46, 50, 51, 53, 13}));
    // query/retrieve levels hold their keys directly
    DICOMIOD *q = YDicomIOD::FindClass(72);
    ASSERT_NE(q, nullptr);
    // These classes carry no UID, so their description is empty.
    EXPECT_STREQ(q->pszDescription, "");
    auto qk = Children(q);
    ASSERT_EQ(qk.size(), 13u);
    EXPECT_EQ(qk[0], (std::pair<uint32_t, uint16_t>{0x00080052, M}));
    EXPECT_EQ(qk[1], (std::pair<uint32_t, uint16_t>{0x00100010, C}));
    EXPECT_EQ(qk[2], (std::pair<uint32_t, uint16_t>{0x00100020, M}));
    // Only modules are counted, so a class with 13 attributes directly below it has a count of 0.
    EXPECT_EQ(YDicomIOD::GetCountModule(72), 0u);
}

TEST(DicomIOD, SkeletonsOfClasses) {
    YDicomDS ds;
    ASSERT_EQ(ds.InitDS(DICOM_CLASS_CR_IMAGE_STORAGE, 0), DICOM_SUCCESS);
    EXPECT_EQ(Text(ds, 0x00080016), "1.2.840.10008.5.1.4.1.1.1");
    // The class UID is written twice, into the data set and into the file meta information, and
    // the two must agree.
    EXPECT_EQ(Text(ds, 0x00020002), "1.2.840.10008.5.1.4.1.1.1");
    EXPECT_EQ(Text(ds, 0x00080060), "CR");
    EXPECT_EQ(Text(ds, 0x00020016), "Yorvex");
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00100010, 1), nullptr);
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00280010, 1), nullptr);
    EXPECT_EQ(ds.GetFlags(), 0x25);
    uint16_t cls = 0;
    ds.GetInfoDS(&cls, nullptr);
    EXPECT_EQ(cls, DICOM_CLASS_CR_IMAGE_STORAGE);
    // every sequence with item attributes has one item
    DICOMELEMENT *refPatient = ds.FindFirstElement(nullptr, 0x00081120, 1);
    ASSERT_NE(refPatient, nullptr);
    DICOMELEMENT *item = ds.GetChildElement(refPatient, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ds.GetNextElement(item, 1, 1), nullptr);
    // The search is given the item's first element to start from, so it looks inside the item and
    // not at the top level.
    EXPECT_NE(ds.FindFirstElement(ds.GetChildElement(item, 1), 0x00081155, 1), nullptr);

    // modules present: those with a non-volatile element in the data set
    DICOMIOD *cr = YDicomIOD::FindClass(DICOM_CLASS_CR_IMAGE_STORAGE);
    // Works the expected count out from the table and the data set, independently of the module
    // view. The inner loop ends at the first element that qualifies, and any adds 1 or 0. A module
    // with nothing but volatile elements present does not count.
    uint32_t present = 0;
    for (DICOMIOD *m = Child(cr); m; m = Next(m)) {
        bool any = false;
        for (DICOMIOD *e = Child(m); e && !any; e = Next(e)) {
            DICOMELEMENT *el = ds.FindFirstElement(nullptr, e->nCode, 1);
            any = el && !ds.IsVolatileElement(el);
        }
        present += any;
    }
    EXPECT_EQ(ds.GetCountModule(), present);
    EXPECT_GT(present, 10u);
    DICOMMODULE *view = ds.FindModule(DICOM_MODULE_IMAGE_PIXEL);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->nModule, uint32_t(DICOM_MODULE_IMAGE_PIXEL));
    std::set<uint32_t> tags;
    for (uint32_t i = 0; i < view->nCount; ++i) tags.insert(view->pElements[i]->nTag);
    EXPECT_TRUE(tags.count(0x7FE00010));
    // The element is in the data set, as checked above, but the view leaves it out.
    EXPECT_FALSE(tags.count(0x00280010)); // volatile
    // The index runs over the modules present, from 0 to present - 1, and not over those the class
    // could have.
    EXPECT_EQ(ds.FindIndexModule(0)->nModule, 0u);
    EXPECT_EQ(ds.FindIndexModule(present), nullptr);
    // Refused because the class has no such module: patient keys belong to directory records, and
    // the CR list above ends at 14.
    EXPECT_EQ(ds.InsertModule(DICOM_MODULE_PATIENT_KEY, 1), nullptr);

    // a module deleted and inserted again with its required attributes only
    ds.DeleteModule(DICOM_MODULE_PATIENT);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00100010, 1), nullptr);
    EXPECT_EQ(ds.FindModule(DICOM_MODULE_PATIENT), nullptr);
    view = ds.InsertModule(DICOM_MODULE_PATIENT, 0);
    ASSERT_NE(view, nullptr);
    // Patient's Name is type 2, so it returns even in the reduced form.
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00100010, 1), nullptr);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00081120, 1), nullptr); // type 3

    // the basic directory: file-set elements only; its key modules go into keys
    ASSERT_EQ(ds.InitDS(DICOM_CLASS_BASIC_DIRECTORY, 0), DICOM_SUCCESS);
    EXPECT_EQ(Text(ds, 0x00020002), "1.2.840.10008.1.3.10");
    EXPECT_EQ(Text(ds, 0x00080016), "1.2.840.10008.1.3.10");
    EXPECT_EQ(Text(ds, 0x00020016), "Yorvex");
    for (uint32_t tag : {0x00041130u, 0x00041200u, 0x00041202u, 0x00041212u})
        EXPECT_NE(ds.FindFirstElement(nullptr, tag, 1), nullptr) << std::hex << tag;
    DICOMELEMENT *seq = ds.FindFirstElement(nullptr, 0x00041220, 1);
    ASSERT_NE(seq, nullptr);
    // Unlike the sequences of an image skeleton this one starts without an item, as records are
    // added through InsertKey.
    EXPECT_EQ(ds.GetChildElement(seq, 1), nullptr);
    // Modality occurs in key modules only, and a key's attributes must not leak to the top level.
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00080060, 1), nullptr);
    // The module view is empty although the table gives this class the modules 148 and 149.
    EXPECT_EQ(ds.GetCountModule(), 0u);
    // A null parent puts the record at the root. The new record brings its key attributes along,
    // which the next lines look up below it.
    DICOMELEMENT *key = ds.InsertKey(nullptr, "PATIENT", 1);
    ASSERT_NE(key, nullptr);
    EXPECT_NE(ds.FindFirstElement(ds.GetChildElement(key, 1), 0x00100010, 1), nullptr);
    EXPECT_NE(ds.FindFirstElement(ds.GetChildElement(key, 1), 0x00100020, 1), nullptr);
    // Comparing with a std::string compares the text; two plain pointers would compare addresses.
    EXPECT_EQ(ds.GetValueKey(key), std::string("PATIENT"));

    // a query level: its keys at the top level
    ASSERT_EQ(ds.InitDS(72, 0), DICOM_SUCCESS);
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00080052, 1), nullptr);
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00201204, 1), nullptr);
    // A query level gets no file meta information, in contrast to the image class and the
    // directory.
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00020016, 1), nullptr);

    // an unknown class: empty, flags set
    ASSERT_EQ(ds.InitDS(500, DS_BIG_ENDIAN), DICOM_SUCCESS);
    // The query keys from before are gone as well: InitDS drops the old content even when it finds
    // no class to build.
    EXPECT_EQ(ds.GetFirstElement(nullptr, 0, 1), nullptr);
    // Compared with 0x25 above, 0x04 has given way to 0x08, which follows the byte order asked
    // for.
    EXPECT_EQ(ds.GetFlags(), 0x29);
    ds.GetInfoDS(&cls, nullptr);
    // The number passed in is not kept: the data set reports the unknown class and not 500.
    EXPECT_EQ(cls, DICOM_CLASS_UNKNOWN);

    // a UID given as text
    EXPECT_EQ(ds.GetClass(&cls, "1.2.840.10008.5.1.4.1.1.2"), 0);
    EXPECT_EQ(cls, DICOM_CLASS_CT_IMAGE_STORAGE);
    // A UID must match as a whole: this one begins with the CT UID and is still unknown. The
    // return value is 0 in both cases, so with a UID given as text the answer is in cls.
    EXPECT_EQ(ds.GetClass(&cls, "1.2.840.10008.5.1.4.1.1.2.1"), 0);
    EXPECT_EQ(cls, DICOM_CLASS_UNKNOWN);
}

// A caller's class whose only module has 1,200 attributes.
struct BigClass {
    // The class goes into the table shared by the whole program, so it has to be removed again or
    // the class count checked in TheTableAsBuilt would be off. Its code, 4000, lies well above the
    // built-in numbers.
    DICOMIOD *c;
    BigClass() {
        c = YDicomIOD::Insert(nullptr, 0, 4000, "Big", DICOM_IOD_TYPE_CLASS, U, "1.2.3.4000");
        DICOMIOD *m = YDicomIOD::Insert(c, 1, 4000, "Big Module", DICOM_IOD_TYPE_MODULE, M, "");
        // The tags run without a gap from (0019,1000) to (0019,14AF), as 1199 is 0x4AF. The group
        // is odd, so they are private.
        for (uint32_t i = 0; i < 1200; ++i)
            YDicomIOD::Insert(m, 1, 0x00191000 + i, "Private", DICOM_IOD_TYPE_ELEMENT, DICOM_IOD_USAGE_3, "");
    }
    // Only the class is deleted here; its module and attributes are not released one by one.
    ~BigClass() { YDicomIOD::Delete(c); }
};

TEST(DicomIOD, ModuleViewHoldsEveryPresentElement) {
    // Declared ahead of ds and so destroyed after it: the class stays in the table for as long as
    // the data set exists.
    BigClass big;
    YDicomDS ds;
    ASSERT_EQ(ds.InitDS(4000, 0), DICOM_SUCCESS);
    DICOMMODULE *view = ds.FindModule(4000);
    ASSERT_NE(view, nullptr);
    // All 1200 attributes are type 3, so the count also shows that InitDS creates optional
    // attributes. It is an ASSERT because the loop below reads that many slots.
    ASSERT_EQ(view->nCount, 1200u);
    DICOMELEMENT **slots = view->pElements;
    // Checks each slot and not just the count, so that a view that is cut off, repeated or out of
    // order is noticed.
    for (uint32_t i = 0; i < 1200; ++i) ASSERT_EQ(slots[i]->nTag, 0x00191000 + i);
    ds.DeleteModule(4000);
    // Tag number 1100 lies far back in the list, so deletion must reach beyond the first elements.
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00191000 + 1100, 1), nullptr);
    // The class UID belongs to no module of this class and survives the deletion.
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00080016, 1), nullptr);
}

TEST(DicomIOD, SetClassRefusesAFirstUIDLongerThan64) {
    // "1." and 63 digits make 65 characters, one more than DICOM allows for a UID; dropping the
    // first character leaves exactly 64.
    const std::string uid65 = "1." + std::string(63, '1');
    // A class description can hold several UIDs separated by a backslash. The whole text is 70
    // characters here, but what counts is the part before the first backslash.
    DICOMIOD *c = YDicomIOD::Insert(nullptr, 0, 4001, "Long", DICOM_IOD_TYPE_CLASS, U, (uid65 + "\\1.2").c_str());
    DICOMIOD *d = YDicomIOD::Insert(nullptr, 0, 4002, "Fits", DICOM_IOD_TYPE_CLASS, U, uid65.substr(1).c_str());
    YDicomDS ds;
    EXPECT_EQ(ds.SetClass(4001), 0);
    // The refusal comes before anything is written, so the data set is still empty.
    EXPECT_EQ(ds.GetFirstElement(nullptr, 0, 1), nullptr);
    EXPECT_EQ(ds.SetClass(4002), 1);
    EXPECT_EQ(Text(ds, 0x00080016), uid65.substr(1));
    // A number without a class is refused here, while InitDS accepts one and leaves the data set
    // empty.
    EXPECT_EQ(ds.SetClass(9999), 0);
    // The checks above are EXPECTs, which do not leave the test, so the shared table is restored
    // even when one of them fails.
    YDicomIOD::Delete(c);
    YDicomIOD::Delete(d);
}

// Keeps the tag and not the element pointer, so a finding can still be read after the tree has
// changed.
struct Finding {
    uint32_t tag;
    uint16_t code;
};
// user must point to a vector of Finding. Returning 1 lets the check go on, so all findings are
// gathered.
uint32_t Collect(DICOMELEMENT *e, uint16_t code, void *user) {
    static_cast<std::vector<Finding> *>(user)->push_back({e->nTag, code});
    return 1;
}

TEST(DicomConformance, FaultWords) {
    YDicomDS ds;
    ASSERT_EQ(ds.InitDS(DICOM_CLASS_CR_IMAGE_STORAGE, 0), DICOM_SUCCESS);
    std::vector<Finding> found;
    // a skeleton conforms: empty values have no multiplicity to check
    EXPECT_EQ(ds.ConformanceDS(Collect, &found), 1) << (found.empty() ? 0 : found[0].tag);
    found.clear();

    // The name is deleted and put back as LO where the dictionary has PN, which leaves the VR as
    // the only fault of this element.
    ds.DeleteElement(ds.FindFirstElement(nullptr, 0x00100010, 1));
    DICOMELEMENT *name = ds.InsertElement(nullptr, 0, 0x00100010, VR_LO, 0, ELEMENT_INDEX_MAX);
    ASSERT_TRUE(ds.SetConvertValue(name, "Doe", 1));
    ASSERT_TRUE(ds.SetConvertValue(ds.FindFirstElement(nullptr, 0x00080060, 1), "CR\\MR", 2));
    // Pixel Spacing takes two values. Three are above the maximum and not a multiple of two
    // either, so two bits are expected for this tag.
    ASSERT_TRUE(ds.SetConvertValue(ds.FindFirstElement(nullptr, 0x00280030, 1), "1\\2\\3", 3));
    DICOMELEMENT *unknown = ds.InsertElement(nullptr, 0, 0x00111234, VR_LO, 0, ELEMENT_INDEX_MAX);
    // The tag is known but 0x5858 is no VR, so the unknown VR is reported together with the
    // mismatch.
    DICOMELEMENT *badVR = ds.InsertElement(nullptr, 0, 0x00189004, 0x5858, 0, ELEMENT_INDEX_MAX);
    ASSERT_TRUE(unknown && badVR);
    EXPECT_EQ(ds.ConformanceDS(Collect, &found), 0);
    std::map<uint32_t, uint16_t> byTag;
    // Codes are joined per tag, so the comparison holds whether an element's faults come in one
    // call or in several.
    for (auto &f : found) byTag[f.tag] |= f.code;
    EXPECT_EQ(byTag, (std::map<uint32_t, uint16_t>{
                         {0x00100010, CALLBACK_ERROR_WRONG_VR},
                         {0x00080060, CALLBACK_ERROR_MAX_VM},
                         {0x00280030, CALLBACK_ERROR_MAX_VM | CALLBACK_ERROR_DIVIDE_VM},
                         {0x00111234, CALLBACK_ERROR_UNKNOWN_TAG | CALLBACK_ERROR_WRONG_VR},
                         {0x00189004, CALLBACK_ERROR_UNKNOWN_VR | CALLBACK_ERROR_WRONG_VR}}));
    // values are parsed for the check and freed again
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00080060, 1)->pValue, nullptr);

    // a callback answering 0 stops at the first finding
    int calls = 0;
    // The lambda captures nothing, and the count therefore travels through the user pointer.
    auto stop = [](DICOMELEMENT *, uint16_t, void *u) -> uint32_t {
        ++*static_cast<int *>(u);
        return 0;
    };
    EXPECT_EQ(ds.ConformanceDS(stop, &calls), 0);
    EXPECT_EQ(calls, 1);
    // Without a callback the check still gives its verdict through the return value.
    EXPECT_EQ(ds.ConformanceDS(nullptr, nullptr), 0);

    // an unknown class is told on the first element
    YDicomDS bare;
    bare.InsertElement(nullptr, 0, 0x00100020, 0, 0, ELEMENT_INDEX_MAX);
    found.clear();
    EXPECT_EQ(bare.ConformanceDS(Collect, &found), 0);
    // Exactly one finding: without a class nothing further is reported for this element.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, CALLBACK_ERROR_UNKNOWN_CLASS);
}

TEST(DicomConformance, ACallbackCannotEmptyTheTreeItWalks) {
    YDicomDS ds;
    ASSERT_EQ(ds.InitDS(DICOM_CLASS_CR_IMAGE_STORAGE, 0), DICOM_SUCCESS);
    // Two faulty elements are needed: the first finding lets the callback interfere, and the
    // second can only arrive if the walk survived that.
    DICOMELEMENT *a = ds.InsertElement(nullptr, 0, 0x00111234, VR_LO, 0, ELEMENT_INDEX_MAX);
    DICOMELEMENT *b = ds.InsertElement(nullptr, 0, 0x00131234, VR_LO, 0, ELEMENT_INDEX_MAX);
    ASSERT_TRUE(a && b);
    // Each call adds four answers, in the order in which meddle makes its attempts; the loop after
    // the check relies on this.
    struct Ctx {
        YDicomDS *ds;
        int calls = 0;
        std::vector<int> answers;
    } ctx{&ds, 0, {}};
    auto meddle = [](DICOMELEMENT *e, uint16_t, void *u) -> uint32_t {
        Ctx &c = *static_cast<Ctx *>(u);
        ++c.calls;
        // ResetDS gives no result to record. That it had no effect shows in the class and the
        // element still found after the check.
        c.ds->ResetDS();
        c.answers.push_back(c.ds->LoadDS("/nonexistent.dcm", 0));
        c.answers.push_back(c.ds->InitDS(DICOM_CLASS_CT_IMAGE_STORAGE, 0));
        c.answers.push_back(c.ds->InitCS(COMMAND_C_ECHO, 1));
        c.answers.push_back(c.ds->DeleteElement(e) != nullptr);
        return 1;
    };
    EXPECT_EQ(ds.ConformanceDS(meddle, &ctx), 0);
    // One call for each inserted element: unknown tag and wrong VR arrive together in one code
    // word.
    EXPECT_EQ(ctx.calls, 2); // both findings reached: the walk went on
    for (size_t i = 0; i < ctx.answers.size(); i += 4) {
        // The file does not exist, yet the answer is the parameter error and not the open error:
        // the running check is noticed before the file is tried.
        EXPECT_EQ(ctx.answers[i], DICOM_ERROR_PARAMETER);
        EXPECT_EQ(ctx.answers[i + 1], DICOM_ERROR_PARAMETER);
        EXPECT_EQ(ctx.answers[i + 2], 0);
        EXPECT_EQ(ctx.answers[i + 3], 0);
    }
    uint16_t cls = 0;
    ds.GetInfoDS(&cls, nullptr);
    // Still CR, so the attempt to start a CT data set from the callback changed nothing.
    EXPECT_EQ(cls, DICOM_CLASS_CR_IMAGE_STORAGE);
    EXPECT_NE(ds.FindFirstElement(nullptr, 0x00131234, 1), nullptr);
    // after the check the data set takes changes again
    ds.ResetDS();
    EXPECT_EQ(ds.GetFirstElement(nullptr, 0, 1), nullptr);
}

// ---- against outside tools ----------------------------------------------------------------------

std::string Shell(const std::string &cmd) {
    // Returns what the command writes to its standard output, or an empty string if no pipe can be
    // opened. The exit status is dropped, so callers must judge by the text; error output arrives
    // only if the command redirects it.
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Missing attributes dciodvfy reports for skeletons that the table cannot
// hold: those the standard added after the edition the table comes from,
// items of sequences whose macros that edition's tables lack, and the file
// meta information, which is the writer's and no module's.
const std::set<std::string> kLaterOrOutside = {
    "FileMetaInformation:FileMetaInformationVersion", "FileMetaInformation:MediaStorageSOPInstanceUID",
    "FileMetaInformation:ImplementationClassUID",
    "BasicCodeSequenceMacro:CodeValue", "BasicCodeSequenceMacro:LongCodeValue",
    "BasicCodeSequenceMacro:URNCodeValue", "BasicCodeSequenceMacro:CodeMeaning",
    "ContentItemMacro:ValueType", "ContentItemMacro:ConceptNameCodeSequence",
    "RTSeries:OperatorsName", "FrameOfReference:FrameOfReferenceUID",
    "FrameOfReference:PositionReferenceIndicator", "SpecimenMacro:ContainerIdentifier",
    "SpecimenMacro:IssuerOfTheContainerIdentifierSequence", "SpecimenMacro:ContainerTypeCodeSequence",
    "SpecimenMacro:SpecimenDescriptionSequence",
    // US multi-frame has no overlay plane module, but its US image module lists (60xx,0045)
    "OverlayPlane:OverlayRows", "OverlayPlane:OverlayColumns", "OverlayPlane:OverlayType",
    "OverlayPlane:OverlayOrigin", "OverlayPlane:OverlayBitsAllocated", "OverlayPlane:OverlayBitPosition",
    "OverlayPlane:OverlayData",
};

TEST(DicomIODOracle, SkeletonsLackNoMandatoryAttributeOfDciodvfy) {
    TempDir dir;
    for (uint16_t cls : {0, 1, 2, 3, 5, 7, 9, 15, 17, 18, 19, 20, 21, 22, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                         38, 39, 81, 82, 83, 85, 86, 87, 88, 89, 90, 91}) {
        SCOPED_TRACE(cls);
        YDicomDS ds;
        ASSERT_EQ(ds.InitDS(cls, 0), DICOM_SUCCESS);
        // Each class overwrites the same file, so the validator sees the skeleton just saved.
        const std::string path = dir.File("skeleton.dcm");
        ASSERT_EQ(ds.SaveDS(path.c_str(), 0), DICOM_SUCCESS);
        const std::string out = Shell("dciodvfy '" + path + "' 2>&1");
        // Without the tool the shell's own message would come back and the loop below would find
        // nothing to complain about. Asking for at least one "Module=" turns that into a failure.
        ASSERT_NE(out.find("Module="), std::string::npos) << "dciodvfy missing?\n" << out.substr(0, 500);
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.find("Missing attribute Type") == std::string::npos) continue;
            const size_t e = line.find("Element=<"), m = line.find("Module=<");
            ASSERT_TRUE(e != std::string::npos && m != std::string::npos) << line;
            // "Element=<" has 9 characters and "Module=<" has 8. The length is the distance from
            // there to the closing bracket, so "Module=<RTSeries>" gives RTSeries.
            const std::string element = line.substr(e + 9, line.find('>', e) - e - 9);
            const std::string module = line.substr(m + 8, line.find('>', m) - m - 8);
            // Both names form the key, so an attribute excused in one module is still an error
            // when it is missing from another.
            EXPECT_TRUE(kLaterOrOutside.count(module + ":" + element)) << line;
        }
    }
}

// dciodvfy's names of the attributes the faulty files touch
std::string Keyword(uint32_t tag) {
    DICOMTAG *t = YDicomTag::Find(tag);
    std::string k;
    // Keeps letters and digits only: a name written "Patient's Name" becomes PatientsName. A tag
    // the dictionary lacks gives an empty string. The cast is needed because isalnum is undefined
    // for negative char values.
    for (const char *p = t ? t->pszName : ""; *p; ++p)
        if (isalnum(static_cast<unsigned char>(*p))) k += *p;
    return k;
}

// Reduces the report to words such as "VM:Modality", the same form OurFindings produces, so that
// the two sets can be compared directly. Being a set, it holds a repeated message once.
std::set<std::string> DciodvfyFindings(const std::string &path) {
    std::set<std::string> out;
    std::istringstream in(Shell("dciodvfy '" + path + "' 2>&1"));
    std::string line;
    while (std::getline(in, line)) {
        const size_t e = line.find("Element=<");
        // Only multiplicity faults measured against the dictionary are taken; those with another
        // source are passed over.
        if (line.find("Bad attribute Value Multiplicity") != std::string::npos && e != std::string::npos &&
            line.find("Required by Dictionary") != std::string::npos)
            out.insert("VM:" + line.substr(e + 9, line.find('>', e) - e - 9));
        if (line.find("Explicit value representation doesn't match data dictionary") != std::string::npos) {
            // "(0x0010,0x0010) LO Patient's Name - Warning - ..."
            unsigned g = 0, el = 0;
            // This message gives the tag in numbers, so the name comes from our own dictionary and
            // both sides spell it alike: 0x0010 and 0x0010 join to 0x00100010. Lines that do not
            // yield both numbers are skipped.
            if (sscanf(line.c_str(), "(0x%x,0x%x)", &g, &el) == 2) out.insert("VR:" + Keyword(g << 16 | el));
        }
    }
    return out;
}

std::set<std::string> OurFindings(const std::string &path) {
    YDicomDS ds;
    // An EXPECT, since ASSERT returns without a value and cannot be used in a function that
    // returns a set.
    EXPECT_EQ(ds.LoadDS(path.c_str(), 0), DICOM_SUCCESS);
    std::vector<Finding> found;
    ds.ConformanceDS(Collect, &found);
    std::set<std::string> out;
    for (auto &f : found) {
        // Too few, too many and not divisible all become one "VM:" word, because the other side
        // has a single message for them.
        if (f.code & (CALLBACK_ERROR_MIN_VM | CALLBACK_ERROR_MAX_VM | CALLBACK_ERROR_DIVIDE_VM))
            out.insert("VM:" + Keyword(f.tag));
        // An unknown tag is also flagged with a wrong VR, as FaultWords shows. It has no
        // dictionary entry to disagree with and no name to build a word from, so it is left out.
        if ((f.code & CALLBACK_ERROR_WRONG_VR) && YDicomTag::Find(f.tag)) out.insert("VR:" + Keyword(f.tag));
    }
    return out;
}

TEST(DicomIODOracle, FaultyFilesGetDciodvfysFindings) {
    TempDir dir;
    const std::string src = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
    const std::string base = dir.File("base.dcm");
    ASSERT_EQ(std::system(("cp '" + src + "' '" + base + "'").c_str()), 0);
    // Faults the sample already has are recorded for both sides and taken off later, leaving only
    // those added below.
    const std::set<std::string> before = DciodvfyFindings(base), ours0 = OurFindings(base);

    // too many and too few values, by dcmodify
    const std::string vm = dir.File("vm.dcm");
    // Modality gets two values for one, Image Position two for three and Pixel Spacing three for
    // two. The doubled backslash reaches the shell as one, and the single quotes keep it there.
    ASSERT_EQ(std::system(("cp '" + src + "' '" + vm + "' && dcmodify -nb -m '(0008,0060)=CT\\MR' -m "
                           "'(0020,0032)=1\\2' -m '(0028,0030)=1\\2\\3' '" + vm + "'").c_str()),
              0);
    // a wrong VR, written by the engine in explicit VR
    const std::string vr = dir.File("vr.dcm");
    {
        YDicomDS ds;
        ASSERT_EQ(ds.LoadDS(src.c_str(), 0), DICOM_SUCCESS);
        ds.DeleteElement(ds.FindFirstElement(nullptr, 0x00100010, 1));
        DICOMELEMENT *e = ds.InsertElement(nullptr, 0, 0x00100010, VR_LO, 0, ELEMENT_INDEX_MAX);
        ASSERT_TRUE(ds.SetConvertValue(e, "Doe", 1));
        // Explicit VR is essential: implicit VR writes no VR, and the fault would never reach the
        // file.
        ASSERT_EQ(ds.SaveDS(vr.c_str(), DS_EXPLICIT_VR | DS_LITTLE_ENDIAN), DICOM_SUCCESS);
    }
    for (const std::string &p : {vm, vr}) {
        SCOPED_TRACE(p);
        std::set<std::string> theirs, ours;
        for (auto &s : DciodvfyFindings(p))
            if (!before.count(s)) theirs.insert(s);
        for (auto &s : OurFindings(p))
            if (!ours0.count(s)) ours.insert(s);
        // Guards the comparison below, which two empty sets would also pass.
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs);
    }
}

TEST(DicomIODOracle, SampleFilesFindTheirClass) {
    TempDir dir;
    // pydicom names the SOP class of each sample file
    const std::string list = dir.File("classes.tsv");
    // The script prints path, tab and class name for each readable file whose UID pydicom knows,
    // falling back to the file meta information when the data set has no class UID. The suffix "
    // (Retired)" is removed so that the names can equal those in our table.
    const std::string cmd =
        "/usr/bin/python3 -c \"import glob,sys\n"
        "sys.path.insert(0,'/usr/lib/python3/dist-packages')\n"
        "import pydicom,warnings\nwarnings.simplefilter('ignore')\n"
        "from pydicom._uid_dict import UID_dictionary as U\n"
        "for p in sorted(glob.glob('/usr/lib/python3/dist-packages/pydicom/data/test_files/*.dcm')):\n"
        "  try: ds=pydicom.dcmread(p,stop_before_pixels=True)\n"
        "  except Exception: continue\n"
        "  u=str(ds.get('SOPClassUID','') or ds.file_meta.get('MediaStorageSOPClassUID',''))\n"
        "  if u in U: print(p+'\\t'+U[u][0].replace(' (Retired)',''))\n\" > '" + list + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(list);
    std::string line;
    int found = 0, files = 0;
    while (std::getline(f, line)) {
        const size_t tab = line.find('\t');
        const std::string path = line.substr(0, tab), name = line.substr(tab + 1);
        YDicomDS ds;
        // A sample that does not load is skipped, not failed; the totals after the loop limit how
        // many may drop out this way.
        if (ds.LoadDS(path.c_str(), 0) != DICOM_SUCCESS) continue;
        ++files;
        uint16_t cls = DICOM_CLASS_UNKNOWN;
        ds.GetClass(&cls, nullptr);
        // Counted as a file but not as found, since the table does not hold all classes pydicom
        // knows.
        if (cls == DICOM_CLASS_UNKNOWN) continue;
        ++found;
        EXPECT_EQ(YDicomIOD::FindClass(cls)->pszName, name) << path;
    }
    // Without these lower bounds an empty list, or one with each file skipped, would pass
    // unnoticed.
    EXPECT_GT(files, 30);
    EXPECT_GT(found, 20);
    // a few by number
    const std::pair<const char *, uint16_t> known[] = {
        {"CT_small.dcm", DICOM_CLASS_CT_IMAGE_STORAGE}, {"MR_small.dcm", DICOM_CLASS_MR_IMAGE_STORAGE},
        {"rtplan.dcm", DICOM_CLASS_RT_PLAN_STORAGE}, {"rtdose.dcm", DICOM_CLASS_RT_DOSE_STORAGE},
        {"dicomdirtests/DICOMDIR", DICOM_CLASS_BASIC_DIRECTORY}};
    // The pattern above takes only *.dcm in one folder, so the DICOMDIR in its subfolder is
    // covered by this list alone. Unlike in the loop above, a file that fails to load ends the
    // test.
    for (auto &[file, cls] : known) {
        YDicomDS ds;
        ASSERT_EQ(ds.LoadDS((std::string("/usr/lib/python3/dist-packages/pydicom/data/test_files/") + file).c_str(), 0),
                  DICOM_SUCCESS);
        uint16_t got = 0;
        // Without a UID text the class comes from the data set itself, and the call returns 1. The
        // result matters because got starts at 0, which is a class number too.
        EXPECT_EQ(ds.GetClass(&got, nullptr), 1);
        EXPECT_EQ(got, cls) << file;
    }
}

} // namespace

} // namespace dicom_iod_test
