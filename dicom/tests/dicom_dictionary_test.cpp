// The tag, UID and VR dictionaries: lookups in table order, changes, and the
// generated tag rows against dcmtk's data dictionary.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace dictest;

// Puts the built-in tables back whatever a test did to them.
struct Restore {
    // A destructor also runs when a failed ASSERT leaves the test early. Without it, emptied or
    // altered tables would spoil the tests that follow in the same process.
    ~Restore() {
        YDicomVR::Default();
        YDicomUID::Default();
        YDicomTag::Default();
    }
};

TEST(DicomDictionary, TellingRows) {
    struct Case {
        uint32_t tag;
        const char *name;
        uint16_t vr;
        // The number of values allowed and the step between allowed counts. 0xFFFFFFFF as max
        // means no upper limit.
        uint32_t min, max, div;
    } cases[] = {
        {0x00000100, "Command Field", VR_US, 1, 1, 1},
        {0x00020010, "Transfer Syntax UID", VR_UI, 1, 1, 1},
        {0x00041220, "Directory Record Sequence", VR_SQ, 1, 1, 1},
        {0x00100010, "Patient's Name", VR_PN, 1, 1, 1},
        {0x00200032, "Image Position (Patient)", VR_DS, 3, 3, 3},
        {0x00280030, "Pixel Spacing", VR_DS, 2, 2, 2},
        {0x50003000, "Curve Data (Retired)", VR_OW, 1, 1, 1},
        {0x601E3000, "Overlay Data", VR_OW, 1, 1, 1},
        {0x7FE00010, "Pixel Data", VR_OW, 1, 1, 1},
        {0xFFFEE000, "Item", VR_OB, 1, 1, 1},
        {0x00281052, "Rescale Intercept", VR_DS, 1, 1, 1},
        {0x00280106, "Smallest Image Pixel Value", VR_US, 1, 1, 1}, // "US or SS": the first
        {0x00283006, "LUT Data", VR_US, 1, 0xFFFFFFFF, 1},
        {0x00203105, "Source Image IDs (Retired)", VR_CS, 1, 0xFFFFFFFF, 1}, // (0020,31xx)
        {0x00280451, "Columns For Nth Order Coefficients (Retired)", VR_US, 1, 1, 1}, // (0028,04x1)
        {0x00090010, "SPI Release 1 - Comments", VR_LO, 1, 1, 1}, // the first of three vendors
        {0x00190010, "SIEMENS CM VA0 CMS - Net Frequency", VR_DS, 1, 1, 1},
        {0x00411032, "PAPYRUS - Referenced File Path", VR_LO, 1, 0xFFFFFFFF, 1},
    };
    for (const Case &c : cases) {
        DICOMTAG *r = YDicomTag::Find(c.tag);
        // ASSERT, not EXPECT, because the checks below read through r.
        ASSERT_TRUE(r) << std::hex << c.tag;
        EXPECT_STREQ(r->pszName, c.name);
        EXPECT_EQ(r->nVR, c.vr) << c.name;
        EXPECT_EQ(r->nMinVM, c.min) << c.name;
        EXPECT_EQ(r->nMaxVM, c.max) << c.name;
        EXPECT_EQ(r->nDivideVM, c.div) << c.name;
        // The rule by which a row matches: the tag with the masked-out bits cleared equals the
        // row's code. For 0x00203105, a mask clearing the low byte gives 0x00203100, so one row
        // serves the whole 31xx range.
        EXPECT_EQ(c.tag & r->nMask, r->nCode);
    }
}

TEST(DicomDictionary, FirstMatchOrderSurvivesChanges) {
    Restore restore;
    // Taken before any change, so that the count after Default can be compared with it.
    const uint32_t before = YDicomTag::GetCount();
    DICOMTAG *builtin = YDicomTag::Find(0x00100010);
    // A second row for a known tag is accepted and goes to the end of the table.
    DICOMTAG *late = YDicomTag::Insert(0x00100010, 0xFFFFFFFF, "Late Name", VR_LO, 1, 1, 1);
    ASSERT_TRUE(late);
    EXPECT_EQ(YDicomTag::GetLast(), late);
    EXPECT_EQ(YDicomTag::Find(0x00100010), builtin); // the earlier row wins
    EXPECT_EQ(YDicomTag::Delete(builtin) != nullptr, true);
    // With the built-in row gone the search reaches the later one. builtin must not be used from
    // here on.
    EXPECT_EQ(YDicomTag::Find(0x00100010), late);
    // a masked row before an exact one takes precedence, and the other way round
    DICOMTAG *masked = YDicomTag::Insert(0x00990000, 0xFFFF0000, "Any of 0099", VR_UL, 1, 1, 1);
    DICOMTAG *exact = YDicomTag::Insert(0x00991234, 0xFFFFFFFF, "Exact", VR_US, 1, 1, 1);
    // 0x00991234 and the mask 0xFFFF0000 give 0x00990000, so the masked row matches. It was
    // inserted first and wins, although the other row names the tag exactly.
    EXPECT_EQ(YDicomTag::Find(0x00991234), masked);
    EXPECT_EQ(YDicomTag::Find(0x00995678), masked);
    YDicomTag::Delete(masked);
    EXPECT_EQ(YDicomTag::Find(0x00991234), exact);
    // With the masked row deleted, nothing covers 0x00995678 any more, while 0x00991234 still has
    // its exact row.
    EXPECT_EQ(YDicomTag::Find(0x00995678), nullptr);
    EXPECT_EQ(YDicomTag::Insert(1, 1, nullptr, 0, 0, 0, 0), nullptr);
    EXPECT_TRUE(YDicomTag::SetName(exact, "Renamed"));
    EXPECT_STREQ(YDicomTag::Find(0x00991234)->pszName, "Renamed");
    // A null name is refused and the row keeps the one it had.
    EXPECT_FALSE(YDicomTag::SetName(exact, nullptr));
    EXPECT_STREQ(exact->pszName, "Renamed");
    // Fetched before the delete, because exact can no longer be asked for its neighbour
    // afterwards.
    DICOMTAG *prev = YDicomTag::GetPrev(exact);
    EXPECT_EQ(YDicomTag::GetLast(), exact);
    EXPECT_EQ(YDicomTag::Delete(exact), prev); // the last row: the one before
    // Called here although Restore does the same at the end, so that the rebuilt table can be
    // checked: the added rows are gone and the deleted one is back.
    YDicomTag::Default();
    EXPECT_EQ(YDicomTag::GetCount(), before);
    EXPECT_STREQ(YDicomTag::Find(0x00100010)->pszName, "Patient's Name");
}

TEST(DicomDictionary, DeleteAnswersANeighbour) {
    Restore restore;
    // Starting from an empty table makes the neighbours known: just a, b and c, in that order.
    YDicomUID::Reset();
    EXPECT_EQ(YDicomUID::GetCount(), 0u);
    DICOMUID *a = YDicomUID::Insert("1.1", "a", 0);
    DICOMUID *b = YDicomUID::Insert("1.2", "b", 0);
    DICOMUID *c = YDicomUID::Insert("1.3", "c", 0);
    // A middle row answers the one after it, so a caller deleting in a loop can carry on from the
    // answer.
    EXPECT_EQ(YDicomUID::Delete(b), c);
    EXPECT_EQ(YDicomUID::Delete(c), a); // the last row: the one before
    EXPECT_EQ(YDicomUID::Delete(a), nullptr); // the only row
    EXPECT_EQ(YDicomUID::Insert(nullptr, "x", 0), nullptr);
    EXPECT_EQ(YDicomUID::Insert("1.4", nullptr, 0), nullptr);
}

TEST(DicomDictionary, UIDsAndVRs) {
    DICOMUID *u = YDicomUID::Find("1.2.840.10008.1.2.1");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->nType, uint32_t(DICOM_UID_TYPE_TRANSFER1));
    EXPECT_STREQ(u->pszName, "Explicit VR - Little Endian");
    // Matching is exact: a trailing space is not trimmed.
    EXPECT_EQ(YDicomUID::Find("1.2.840.10008.1.2.1 "), nullptr);
    EXPECT_EQ(YDicomUID::Find(nullptr), nullptr);
    EXPECT_EQ(YDicomUID::GetFirst()->nType, uint32_t(DICOM_UID_TYPE_CLASS)); // Verification first
    EXPECT_STREQ(YDicomUID::Find("1.2.840.10008.1.20")->pszName, "Papyrus 3 Implicit VR Little Endian");
    EXPECT_EQ(YDicomUID::Find("1.2.840.10008.1.2.4.80")->nType, uint32_t(DICOM_UID_TYPE_TRANSFER2));
    EXPECT_EQ(YDicomUID::Find("1.2.840.10008.3.1.1.1")->nType, uint32_t(DICOM_UID_TYPE_APPLICATION));
    EXPECT_EQ(YDicomUID::Find("1.2.840.10008.5.1.4.31")->nType, uint32_t(DICOM_UID_TYPE_CLASS)); // worklist
    EXPECT_EQ(YDicomUID::Find("1.2.840.10008.1.2.4.90"), nullptr); // later UIDs are the caller's to add

    EXPECT_EQ(YDicomVR::Find(0x5858), nullptr);
    // An unknown VR has no row, yet its unit size is 1, so its value is treated as plain bytes.
    EXPECT_EQ(YDicomDS::GetSizeVR(0x5858), 1);
    // The unit is the size in bytes of one value or word, as used for byte swapping: 2 for OW, 8
    // for FD, 1 for text.
    struct V {
        uint16_t vr, unit;
    } units[] = {{VR_AT, 4}, {VR_OW, 2}, {VR_FD, 8}, {VR_UT, 1}, {VR_OD, 8}, {VR_OF, 4}, {VR_OL, 4},
                 {VR_OV, 8}, {VR_SV, 8}, {VR_UV, 8}, {VR_UC, 1}, {VR_UR, 1}};
    for (const V &v : units) EXPECT_EQ(YDicomDS::GetSizeVR(v.vr), v.unit) << VRText(v.vr);
    // the 26 rows first, the later ones after them
    EXPECT_EQ(YDicomVR::FindIndex(0)->nCode, VR_AE);
    // Indexes start at 0, so 25 is the last of the first 26 rows and 26 the first of the later
    // ones.
    EXPECT_EQ(YDicomVR::FindIndex(25)->nCode, VR_UT);
    EXPECT_EQ(YDicomVR::FindIndex(26)->nCode, VR_OD);
    EXPECT_EQ(YDicomVR::Find(VR_UT)->nLength, 0xFFFFFFFEu);
    EXPECT_EQ(YDicomVR::Find(VR_PN)->nRestrict, 0x202);
}

// While the tag table is empty implicit reading finds no VR; while the VR
// table is empty nothing is swapped.
TEST(DicomDictionary, EmptyTables) {
    Restore restore;
    Writer w;
    // Implicit elements carry no VR in the file, so the reader depends on the tag table for it.
    w.Implicit(0x00100010, "Doe^John");
    w.Implicit(0x00280010, Le16(0x0102));
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("a.dcm"), w.b));
    // Emptied just before the load, so the lookup of 0x00100010 fails and the element becomes UN.
    YDicomTag::Reset();
    {
        // The inner block ends this data set's life before the tag table is filled again.
        YDicomDS ds;
        ASSERT_EQ(ds.LoadDS(dir.File("a.dcm").c_str(), DS_IMPLICIT_VR), DICOM_SUCCESS);
        EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00100010, 1)->nVR, VR_UN);
    }
    YDicomTag::Default();
    Writer be;
    // Set before the element is written. The value bytes 1, 2 are passed as they are and mean
    // 0x0102 in big-endian order.
    be.big = true;
    be.Explicit(0x00280010, "US", std::string{1, 2});
    ASSERT_TRUE(WriteBytes(dir.File("b.dcm"), be.b));
    YDicomVR::Reset();
    {
        YDicomDS ds;
        ASSERT_EQ(ds.LoadDS(dir.File("b.dcm").c_str(), DS_BIG_ENDIAN), DICOM_SUCCESS);
        uint8_t v[2];
        ASSERT_TRUE(ds.GetBinaryValue(ds.FindFirstElement(nullptr, 0x00280010, 1), v, 2));
        // Without a VR row no unit size is known, so the bytes stay 1, 2.
        EXPECT_EQ(v[0], 1); // as stored
    }
    YDicomVR::Default();
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(dir.File("b.dcm").c_str(), DS_BIG_ENDIAN), DICOM_SUCCESS);
    // The same file with the VR table back: US has a two-byte unit, the bytes are swapped, and the
    // value reads as 0x0102.
    EXPECT_EQ(*ds.GetShortValue(ds.FindFirstElement(nullptr, 0x00280010, 1), 0, 1), 0x0102);
}

struct VM {
    uint32_t min, max, div;
};

// Reads dcmtk's notation for value counts. "3" gives 3, 3, 3; "1-3" gives 1, 3, 1; "1-n" gives 1,
// unlimited, 1; "2-2n" gives 2, unlimited, 2. The text must start with a number, since stoul
// throws otherwise.
VM ParseVM(const std::string &s) {
    VM v{0, 0, 1};
    size_t dash = s.find('-');
    if (dash == std::string::npos) {
        v.min = v.max = static_cast<uint32_t>(std::stoul(s));
        v.div = v.min;
        return v;
    }
    v.min = static_cast<uint32_t>(std::stoul(s.substr(0, dash)));
    std::string hi = s.substr(dash + 1);
    if (hi.back() == 'n') {
        v.max = 0xFFFFFFFF;
        // A bare "n" has no factor and leaves the step at 1. In "2n" the digits before the n are
        // the step.
        if (hi.size() > 1) v.div = static_cast<uint32_t>(std::stoul(hi.substr(0, hi.size() - 1)));
    } else {
        v.max = static_cast<uint32_t>(std::stoul(hi));
    }
    return v;
}

// Every tag both dictionaries know has the same VR and VM, unless the one-VR
// rule explains it: dcmtk's "xs" (US or SS) is US here, "ox" and "px" (OB or
// OW) are OW, "lt" (US, SS or OW) is US, "up" is UL and "na" (items) is OB.
TEST(DicomDictionary, RowsAgreeWithDcmtk) {
    // Needs the dictionary installed at this path. A missing file fails the test instead of
    // letting it pass with nothing compared.
    std::ifstream in("/usr/share/libdcmtk17/dicom.dic");
    ASSERT_TRUE(in) << "dcmtk's dicom.dic is needed (package dcmtk)";
    std::string line;
    int compared = 0;
    std::vector<std::string> bad;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        // The first four tab-separated fields of a line. Whatever follows them is ignored.
        std::string tag, vr, name, vm;
        std::getline(s, tag, '\t');
        std::getline(s, vr, '\t');
        std::getline(s, name, '\t');
        std::getline(s, vm, '\t');
        // "(gggg,eeee)", ranges "(6000-60FF,3000)": the first tag of a range
        std::string g = tag.substr(1, 4), e = tag.substr(tag.find(',') + 1, 4);
        // "(6000-60FF,3000)" gives 6000 and 3000 and is compared as 0x60003000. Parts holding
        // other characters, such as "31xx", cannot be turned into one tag and are passed over.
        if (g.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos ||
            e.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            continue;
        const uint32_t code = static_cast<uint32_t>(std::stoul(g, nullptr, 16) << 16 | std::stoul(e, nullptr, 16));
        if ((code & 0xFFFF) == 0 && code != 0) continue; // generic group lengths
        DICOMTAG *row = YDicomTag::Find(code);
        // A tag missing from this table is not a difference: the comparison covers what both sides
        // know.
        if (!row || (row->nMask == 0xFFFFFFFF && row->nCode != code)) continue;
        ++compared;
        std::string ours = VRText(row->nVR);
        std::string want = vr == "xs" || vr == "lt" ? "US" : vr == "ox" || vr == "px" ? "OW" : vr == "up" ? "UL" : vr == "na" ? "OB" : vr;
        if (ours != want) bad.push_back(tag + " " + name + ": VR " + ours + " vs " + vr);
        VM v = ParseVM(vm), o{row->nMinVM, row->nMaxVM, row->nDivideVM};
        // The step matters only where the count can vary. For a fixed count such as 3 it is left
        // out of the comparison.
        if (v.min != o.min || v.max != o.max || (v.min != v.max && v.div != o.div))
            bad.push_back(tag + " " + name + ": VM " + vm + " vs " + std::to_string(o.min) + "-" +
                          std::to_string(o.max) + "/" + std::to_string(o.div));
    }
    // Guards against an empty success: if the file's format changed and nearly every line were
    // skipped, bad would be empty too.
    EXPECT_GT(compared, 1000);
    RecordProperty("compared", compared);
    std::string msg;
    // Lists at most 40 differences to keep the message readable. The total is printed with it.
    for (size_t i = 0; i < bad.size() && i < 40; ++i) msg += "\n  " + bad[i];
    EXPECT_TRUE(bad.empty()) << bad.size() << " differences" << msg;
}

} // namespace
