// The exported C functions, reached only as a caller outside the library
// reaches them: the library opened with dlopen and every function bound
// through the ordinal table beside it.
#include <yx/yxdic.h>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Opens the library once for the whole suite and turns ordinals into callable functions.
// SetUpTestSuite fills the handle and the name table, At looks up a name by ordinal and resolves
// it in the library, and TearDownTestSuite closes it again. Function pointers obtained through At
// are valid only while the library stays open, so they belong in local variables of a test.
class DicomApi : public ::testing::Test {
protected:
    // Shared by the tests of the suite. It stays null when dlopen fails, which is why each test
    // asserts it first.
    static void *lib;
    // Ordinal to exported name. If the table listed an ordinal twice, the later line would replace
    // the earlier one.
    static std::map<int, std::string> names;

    static void SetUpTestSuite() {
        // RTLD_NOW resolves symbols at once, so an unresolved function shows up here and not in
        // the middle of a test. RTLD_LOCAL keeps the library's names out of the global scope, so
        // they are reachable through this handle alone.
        lib = dlopen(YX_DIC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        std::ifstream f(YX_SOURCE_DIR "/dicom/ordinals.txt");
        std::string line;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream in(line);
            int ordinal;
            std::string name;
            in >> ordinal >> name;
            names[ordinal] = name;
        }
    }
    static void TearDownTestSuite() {
        if (lib) dlclose(lib);
        lib = nullptr;
    }
    // Answers null, with a recorded failure, for an ordinal missing from the table or a name
    // missing from the library. The cast checks nothing: F must match the C signature exactly, or
    // the call through it is undefined.
    template <typename F> static F At(int ordinal) {
        auto it = names.find(ordinal);
        EXPECT_NE(it, names.end()) << ordinal;
        // EXPECT_NE records a failure but does not stop, so this test must come before it->second
        // is read.
        if (it == names.end() || !lib) return nullptr;
        F f = reinterpret_cast<F>(dlsym(lib, it->second.c_str()));
        EXPECT_NE(f, nullptr) << it->second;
        return f;
    }
};
void *DicomApi::lib = nullptr;
std::map<int, std::string> DicomApi::names;

TEST_F(DicomApi, EveryOrdinalNamesAnExport) {
    ASSERT_NE(lib, nullptr) << dlerror();
    // the pixel-data functions arrive with the image code
    auto pixel = [](int o) { return (o >= 543 && o <= 546) || (o >= 559 && o <= 563); };
    // the data-set and table ranges are complete (other parts of the library add their own)
    for (auto [from, to] : {std::pair{100, 112}, {200, 212}, {300, 312}, {400, 418}, {500, 583}})
        for (int o = from; o <= to; ++o) EXPECT_TRUE(names.count(o)) << o;
    // Maps each name to the first ordinal that used it. emplace reports false for a name already
    // present, which exposes two ordinals sharing one function.
    std::map<std::string, int> seen;
    for (auto &[o, n] : names) {
        EXPECT_TRUE(seen.emplace(n, o).second) << n << " twice";
        // The nine ordinals 543 to 546 and 559 to 563 must be listed in the table but are not
        // required to resolve here. Any other listed name must be exported.
        if (!pixel(o)) EXPECT_NE(dlsym(lib, n.c_str()), nullptr) << o << " " << n;
    }
    // nothing but the C functions is visible
    EXPECT_EQ(dlsym(lib, "_ZN8YDicomDS6LoadDSEPKct"), nullptr);
}

TEST_F(DicomApi, DataSetThroughTheHandle) {
    ASSERT_NE(lib, nullptr);
    auto create = At<HDICOMDS (*)(const char *)>(500);
    auto free_ = At<void (*)(HDICOMDS)>(501);
    auto load = At<uint16_t (*)(HDICOMDS, const char *, uint16_t)>(503);
    auto save = At<uint16_t (*)(HDICOMDS, const char *, uint16_t)>(504);
    auto insert = At<DICOMELEMENT *(*)(HDICOMDS, DICOMELEMENT *, int, uint32_t, uint16_t, int, uint32_t)>(505);
    auto findFirst = At<DICOMELEMENT *(*)(HDICOMDS, DICOMELEMENT *, uint32_t, int)>(522);
    auto info = At<void (*)(HDICOMDS, uint16_t *, uint16_t *)>(528);
    auto setConvert = At<int (*)(HDICOMDS, DICOMELEMENT *, const char *, uint32_t)>(565);
    auto getConvert = At<uint32_t (*)(HDICOMDS, DICOMELEMENT *, char *)>(564);
    auto getString = At<char *(*)(HDICOMDS, DICOMELEMENT *, uint32_t, uint32_t)>(537);
    auto insertKey = At<DICOMELEMENT *(*)(HDICOMDS, DICOMELEMENT *, const char *, int)>(570);
    auto firstKey = At<DICOMELEMENT *(*)(HDICOMDS, DICOMELEMENT *, int)>(575);
    auto nextKey = At<DICOMELEMENT *(*)(HDICOMDS, DICOMELEMENT *, int)>(578);
    auto valueKey = At<char *(*)(HDICOMDS, DICOMELEMENT *)>(579);
    auto parentKey = At<DICOMELEMENT *(*)(HDICOMDS, DICOMELEMENT *)>(573);
    // Everything is checked before the first call, because calling through a null function pointer
    // would crash the test program instead of failing the test.
    ASSERT_TRUE(create && free_ && load && save && insert && findFirst && info && setConvert && getConvert &&
                getString && insertKey && firstKey && nextKey && valueKey && parentKey);

    free_(nullptr); // does nothing
    // a null handle gives each call's failure value
    EXPECT_EQ(load(nullptr, "x", 0), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(findFirst(nullptr, nullptr, 0x00100010, 1), nullptr);

    HDICOMDS ds = create(nullptr);
    ASSERT_NE(ds, nullptr);
    uint16_t cls = 0, flags = 0;
    info(ds, &cls, &flags);
    EXPECT_EQ(cls, DICOM_CLASS_UNKNOWN);
    EXPECT_EQ(flags, 0x25);
    // a missing file answers 3 and the handle stays usable
    EXPECT_EQ(load(ds, "/nonexistent/none.dcm", 0), DICOM_ERROR_OPEN);
    // VR 0 leaves the choice to the tag dictionary, which gives PN for this tag, as the check
    // below confirms.
    DICOMELEMENT *name = insert(ds, nullptr, 0, 0x00100010, 0, 0, ELEMENT_INDEX_MAX);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->nVR, VR_PN);
    ASSERT_EQ(setConvert(ds, name, "Doe^Jane", 1), 1);
    DICOMELEMENT *p = insertKey(ds, nullptr, "PATIENT", 0);
    ASSERT_NE(p, nullptr);
    // The first key serves as parent for the second. This makes a two-level key tree whose shape
    // is checked again after the file has been read back.
    ASSERT_NE(insertKey(ds, p, "STUDY", 0), nullptr);

    // mkstemp needs a writable array ending in six X characters and replaces them in place, so
    // tmpl holds the real path afterwards.
    char tmpl[] = "/tmp/yxdicapiXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // Only the unique name is wanted. save opens the path by itself, so the descriptor is closed
    // first.
    close(fd);
    EXPECT_EQ(save(ds, tmpl, 0), DICOM_SUCCESS);
    HDICOMDS back = create(nullptr);
    ASSERT_EQ(load(back, tmpl, 0), DICOM_SUCCESS);
    // The path is removed before any value is read, so the loaded data set has to answer the
    // checks below without opening it by name again.
    std::remove(tmpl);
    char buf[64] = {};
    DICOMELEMENT *n2 = findFirst(back, nullptr, 0x00100010, 1);
    ASSERT_NE(n2, nullptr);
    // Two readings of the same value: getConvert writes text into the caller's buffer, getString
    // answers a pointer. Both must give the text set before saving.
    EXPECT_GT(getConvert(back, n2, buf), 0u);
    EXPECT_STREQ(buf, "Doe^Jane");
    EXPECT_STREQ(getString(back, n2, 0, 1), "Doe^Jane");
    DICOMELEMENT *k = firstKey(back, nullptr, 0);
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(valueKey(back, k), "PATIENT");
    // With 0 as the last argument the walk descends: the key after PATIENT is its child STUDY, not
    // a sibling.
    DICOMELEMENT *s = nextKey(back, k, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(valueKey(back, s), "STUDY");
    // Pointer equality: the parent is the very element that firstKey answered, not another with
    // the same text.
    EXPECT_EQ(parentKey(back, s), k);
    // Elements such as n2, k and s belong to back, so it is freed after their last use.
    free_(back);
    free_(ds);
}

// The tables are not tied to a data set and keep their changes between tests, so the test undoes
// what it alters: names are set back and the added class is deleted.
TEST_F(DicomApi, TablesWithoutAHandle) {
    ASSERT_NE(lib, nullptr);
    auto countTag = At<uint32_t (*)()>(308);
    auto firstTag = At<DICOMTAG *(*)()>(304);
    auto nextTag = At<DICOMTAG *(*)(DICOMTAG *)>(307);
    auto findTag = At<DICOMTAG *(*)(uint32_t)>(310);
    auto findVR = At<DICOMVR *(*)(uint16_t)>(110);
    auto findUID = At<DICOMUID *(*)(const char *)>(210);
    auto setNameVR = At<int (*)(void *, const char *)>(112);
    auto setNameUID = At<int (*)(void *, const char *)>(212);
    auto setNameIOD = At<int (*)(void *, const char *)>(417);
    auto insertIOD = At<DICOMIOD *(*)(DICOMIOD *, int, uint32_t, const char *, uint8_t, uint16_t, const char *)>(401);
    auto deleteIOD = At<DICOMIOD *(*)(DICOMIOD *)>(402);
    auto existsIOD = At<int (*)(DICOMIOD *)>(412);
    auto findClass = At<DICOMIOD *(*)(uint32_t)>(414);
    ASSERT_TRUE(countTag && firstTag && nextTag && findTag && findVR && findUID && setNameVR && setNameUID &&
                setNameIOD && insertIOD && deleteIOD && existsIOD && findClass);

    // the tag dictionary is filled at load: its count is its rows
    uint32_t rows = 0;
    for (DICOMTAG *t = firstTag(); t; t = nextTag(t)) ++rows;
    EXPECT_EQ(countTag(), rows);
    // A lower bound, so rows added to the dictionary later do not break the test.
    EXPECT_GE(rows, 1831u);
    DICOMTAG *pn = findTag(0x00100010);
    ASSERT_NE(pn, nullptr);
    EXPECT_STREQ(pn->pszName, "Patient's Name");

    // one rename for VR, UID and IOD rows
    DICOMVR *vr = findVR(VR_AE);
    ASSERT_NE(vr, nullptr);
    // Copied into a string because the rename changes what pszName shows, and the old text is
    // needed to restore the row.
    const std::string vrName = vr->pszName;
    EXPECT_EQ(setNameVR(vr, "Renamed"), 1);
    EXPECT_STREQ(vr->pszName, "Renamed");
    EXPECT_EQ(setNameVR(vr, vrName.c_str()), 1);
    EXPECT_EQ(setNameVR(vr, nullptr), 0);
    DICOMUID *uid = findUID("1.2.840.10008.1.2");
    ASSERT_NE(uid, nullptr);
    const std::string uidName = uid->pszName;
    EXPECT_EQ(setNameUID(uid, "x"), 1);
    EXPECT_STREQ(uid->pszName, "x");
    setNameUID(uid, uidName.c_str());

    // a class of the caller's own, an element below it named by the dictionary
    EXPECT_EQ(insertIOD(nullptr, 1, 0x1234, "Module", DICOM_IOD_TYPE_MODULE, 0, ""), nullptr);
    // The second argument is 0 for a row at the top level and 1 for a child of the row given
    // first. The two inserts below use it to build class, module and element.
    DICOMIOD *c = insertIOD(nullptr, 0, 5000, "My Class", DICOM_IOD_TYPE_CLASS, DICOM_IOD_USAGE_U, "1.2.3.4");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(findClass(5000), c);
    DICOMIOD *m = insertIOD(c, 1, 7, "My Module", DICOM_IOD_TYPE_MODULE, DICOM_IOD_USAGE_M, "");
    ASSERT_NE(m, nullptr);
    DICOMIOD *e = insertIOD(m, 1, 0x00100010, "Another Name", DICOM_IOD_TYPE_ELEMENT, DICOM_IOD_USAGE_2, "d");
    ASSERT_NE(e, nullptr);
    // An element's name comes from the tag dictionary, so the name passed in is ignored.
    EXPECT_STREQ(e->pszName, "Patient's Name");
    EXPECT_EQ(insertIOD(m, 1, 0x00100020, nullptr, DICOM_IOD_TYPE_ELEMENT, 0, nullptr), nullptr);
    // Unlike the element, a module keeps a name given by the caller and can be renamed.
    EXPECT_EQ(setNameIOD(m, "Renamed Module"), 1);
    EXPECT_STREQ(m->pszName, "Renamed Module");
    deleteIOD(c);
    EXPECT_EQ(findClass(5000), nullptr);
    // The pointer now names a deleted row, so the question has to be settled by comparing
    // addresses, without reading through it.
    EXPECT_EQ(existsIOD(c), 0);
}

} // namespace
