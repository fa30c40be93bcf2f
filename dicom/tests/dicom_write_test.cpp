// Writing data sets: the bytes of each form next to hand-encoded files,
// lengths and delimitation, group lengths, the syntax element, directory
// offsets and values too long for the short header.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace dictest;

constexpr uint32_t kItem = 0xFFFEE000u;

class DicomWrite : public ::testing::Test {
protected:
    TempDir dir;
    std::string Put(const std::vector<uint8_t> &b, const char *name = "in.dcm") {
        std::string p = dir.File(name);
        EXPECT_TRUE(WriteBytes(p, b));
        return p;
    }
    // saves and answers the bytes written
    std::vector<uint8_t> Save(YDicomDS &ds, uint16_t flags, uint16_t expect = DICOM_SUCCESS) {
        std::string p = dir.File("out.dcm");
        EXPECT_EQ(ds.SaveDS(p.c_str(), flags), expect);
        return ReadBytes(p);
    }
    static std::string TS(YDicomDS &ds) {
        char buf[80] = {};
        ds.FindGetValue(nullptr, 0x00020010, buf, 0, sizeof buf - 1, VALUE_KIND_CHAR);
        return std::string(buf, strnlen(buf, sizeof buf));
    }
};

// A meta group as the writer makes it: (0002,0000) then the syntax.
void MetaOut(Writer &w, const std::string &ts) {
    w.b.assign(128, 0);
    w.Bytes("DICM");
    const bool was = w.big;
    w.big = false;
    std::string uid = ts;
    if (uid.size() & 1) uid += '\0';
    w.Explicit(0x00020000, "UL", Le32(uint32_t(8 + uid.size())));
    w.Explicit(0x00020010, "UI", uid);
    w.big = was;
}

std::string Be16s(uint16_t v) { return std::string{char(v >> 8), char(v)}; }

// The source: explicit VR little endian with numbers, AT, words and text.
std::vector<uint8_t> Source() {
    Writer w;
    w.Meta("1.2.840.10008.1.2.1");
    w.Explicit(0x00081150, "UI", std::string("1.2.3.4\0", 8));
    w.Explicit(0x00100010, "PN", "Doe^John");
    w.Explicit(0x00209165, "AT", Le16(0x0028) + Le16(0x0010));
    w.Explicit(0x00280010, "US", Le16(0x0102));
    w.Explicit(0x00280030, "DS", "0.5\\0.5 ");
    w.Explicit(0x7FE00010, "OW", Le16(0x1234) + Le16(0xABCD));
    return w.b;
}

TEST_F(DicomWrite, EachEncodingByteForByte) {
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(Source()).c_str(), 0), DICOM_SUCCESS);

    // flags 0: the data set's own encoding, (0002,0000) added
    Writer le;
    MetaOut(le, "1.2.840.10008.1.2.1");
    const std::vector<uint8_t> src = Source();
    le.b.insert(le.b.end(), src.begin() + 132 + 8 + 20, src.end());
    EXPECT_EQ(Save(ds, 0), le.b);

    // big endian: numbers per unit, AT per half, text as it is
    Writer be;
    MetaOut(be, "1.2.840.10008.1.2.2");
    be.big = true;
    be.Explicit(0x00081150, "UI", std::string("1.2.3.4\0", 8));
    be.Explicit(0x00100010, "PN", "Doe^John");
    be.Explicit(0x00209165, "AT", Be16s(0x0028) + Be16s(0x0010));
    be.Explicit(0x00280010, "US", Be16s(0x0102));
    be.Explicit(0x00280030, "DS", "0.5\\0.5 ");
    be.Explicit(0x7FE00010, "OW", Be16s(0x1234) + Be16s(0xABCD));
    EXPECT_EQ(Save(ds, DS_BIG_ENDIAN), be.b);
    // the data set keeps its syntax and flags
    EXPECT_EQ(TS(ds), "1.2.840.10008.1.2.1");
    uint16_t cls, flags;
    ds.GetInfoDS(&cls, &flags);
    EXPECT_EQ(flags & 0x3F, 0x25);
    // also when the syntax value sits in the value file, where a value of
    // the same length is written over in place
    ds.FindSetValue(nullptr, 0x00020010, "1.2.840.10008.1.2.1", 19, VALUE_KIND_CHAR);
    EXPECT_EQ(Save(ds, DS_BIG_ENDIAN), be.b);
    EXPECT_EQ(TS(ds), "1.2.840.10008.1.2.1");

    // implicit VR, no meta header: the meta group is still written (explicit)
    Writer im;
    MetaOut(im, "1.2.840.10008.1.2");
    im.b.erase(im.b.begin(), im.b.begin() + 132);
    im.Implicit(0x00081150, std::string("1.2.3.4\0", 8));
    im.Implicit(0x00100010, "Doe^John");
    im.Implicit(0x00209165, Le16(0x0028) + Le16(0x0010));
    im.Implicit(0x00280010, Le16(0x0102));
    im.Implicit(0x00280030, "0.5\\0.5 ");
    im.Implicit(0x7FE00010, Le16(0x1234) + Le16(0xABCD));
    EXPECT_EQ(Save(ds, DS_IMPLICIT_VR | DS_METAHEADER_ABSENT), im.b);

    // a big endian data set written back little: the same bytes as the source
    YDicomDS big;
    std::string p = dir.File("be.dcm");
    ASSERT_TRUE(WriteBytes(p, be.b));
    ASSERT_EQ(big.LoadDS(p.c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(Save(big, DS_LITTLE_ENDIAN), le.b);

    // the header excluded: preamble and "DICM" only
    std::vector<uint8_t> x = Save(ds, DS_EXCLUDE_METAHEADER_GROUP | DS_METAHEADER_PRESENT);
    ASSERT_GT(x.size(), 132u);
    EXPECT_EQ(std::vector<uint8_t>(x.begin() + 132, x.end()),
              std::vector<uint8_t>(le.b.begin() + 132 + 12 + 28, le.b.end()));

    // big endian with implicit VR: refused, and the file saved before stays as it was
    EXPECT_EQ(Save(ds, DS_BIG_ENDIAN | DS_IMPLICIT_VR, DICOM_ERROR_PARAMETER), x);
    EXPECT_EQ(ds.SaveDS(static_cast<YDicomFile *>(nullptr), 0), DICOM_ERROR_PARAMETER);
    EXPECT_EQ(ds.SaveDS(dir.File("no/such/folder.dcm").c_str(), 0), DICOM_ERROR_OPEN);
}

TEST_F(DicomWrite, CompressedAndUnlistedSyntaxesKeepTheirEncoding) {
    struct Case {
        const char *ts;
        bool implicitSource;
        uint16_t flags;
    } cases[] = {
        {"1.2.840.10008.1.2.4.50", false, DS_IMPLICIT_VR},
        {"1.2.840.10008.1.2.4.50", false, DS_BIG_ENDIAN},
        {"1.2.3.4.5", true, DS_EXPLICIT_VR},   // unlisted, read implicit
        {"1.2.3.4.5", false, DS_IMPLICIT_VR},  // unlisted, read explicit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ts) + (c.implicitSource ? " implicit" : " explicit"));
        Writer w;
        MetaOut(w, c.ts);
        if (c.implicitSource) w.Implicit(0x00100010, "Doe^John"), w.Implicit(0x00280010, Le16(7));
        else w.Explicit(0x00100010, "PN", "Doe^John"), w.Explicit(0x00280010, "US", Le16(7));
        YDicomDS ds;
        ASSERT_EQ(ds.LoadDS(Put(w.b).c_str(), 0), DICOM_SUCCESS);
        EXPECT_EQ(Save(ds, c.flags), w.b);
    }
}

// Patient (0010,0010), a sequence of two items, each with one element.
std::vector<uint8_t> SequenceSource() {
    Writer w;
    w.Meta("1.2.840.10008.1.2.1");
    w.Explicit(0x00080060, "CS", "CT");
    w.ExplicitHeader(0x00081140, "SQ", 0xFFFFFFFF);
    for (const char *uid : {"1.2", "1.3"}) {
        w.Tag(kItem), w.U32(0xFFFFFFFF);
        w.Explicit(0x00081155, "UI", std::string(uid) + '\0');
        w.Tag(0xFFFEE00D), w.U32(0);
    }
    w.Tag(0xFFFEE0DD), w.U32(0);
    w.Explicit(0x00100010, "PN", "Doe^John");
    return w.b;
}

TEST_F(DicomWrite, SequenceLengthsAndGroupLengths) {
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(SequenceSource()).c_str(), 0), DICOM_SUCCESS);

    // undefined lengths with delimitation items: the source as it was
    Writer u;
    MetaOut(u, "1.2.840.10008.1.2.1");
    std::vector<uint8_t> src = SequenceSource();
    u.b.insert(u.b.end(), src.begin() + 132 + 8 + 20, src.end());
    EXPECT_EQ(Save(ds, DS_METAHEADER_PRESENT), u.b);

    // defined lengths and group lengths, also inside the items
    Writer d;
    MetaOut(d, "1.2.840.10008.1.2.1");
    const uint32_t item = 12 + 12;                  // (0008,0000) + the UID
    const uint32_t seq = 2 * (8 + item);
    d.Explicit(0x00080000, "UL", Le32(10 + 12 + seq));
    d.Explicit(0x00080060, "CS", "CT");
    d.ExplicitHeader(0x00081140, "SQ", seq);
    for (const char *uid : {"1.2", "1.3"}) {
        d.Tag(kItem), d.U32(item);
        d.Explicit(0x00080000, "UL", Le32(12));
        d.Explicit(0x00081155, "UI", std::string(uid) + '\0');
    }
    d.Explicit(0x00100000, "UL", Le32(16));
    d.Explicit(0x00100010, "PN", "Doe^John");
    EXPECT_EQ(Save(ds, DS_GROUP_LENGTHS | DS_LENGTH_EXPLICIT), d.b);
    DICOMELEMENT *sq = ds.FindFirstElement(nullptr, 0x00081140, 1);
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(ds.GetLengthSequence(ds.GetChildElement(sq, 1), DS_GROUP_LENGTHS | DS_LENGTH_EXPLICIT), seq);

    // read back in the other form, it is the same tree
    YDicomDS back;
    std::string p = dir.File("back.dcm");
    ASSERT_TRUE(WriteBytes(p, d.b));
    ASSERT_EQ(back.LoadDS(p.c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(Save(back, DS_METAHEADER_PRESENT), u.b);
}

TEST_F(DicomWrite, LongValuesUnderShortHeadersGoOutAsUN) {
    Writer w;
    w.Meta("1.2.840.10008.1.2");
    const std::string big(70000, 'x');
    w.Implicit(0x00204000, big); // LT
    w.Implicit(0x00280010, Le16(5));
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(w.b).c_str(), 0), DICOM_SUCCESS);

    Writer e;
    MetaOut(e, "1.2.840.10008.1.2.1");
    e.Explicit(0x00204000, "UN", big);
    e.Explicit(0x00280010, "US", Le16(5));
    std::vector<uint8_t> out = Save(ds, DS_EXPLICIT_VR);
    EXPECT_EQ(out, e.b);
    YDicomDS back;
    std::string p = dir.File("back.dcm");
    ASSERT_TRUE(WriteBytes(p, out));
    ASSERT_EQ(back.LoadDS(p.c_str(), 0), DICOM_SUCCESS);
    DICOMELEMENT *lt = back.FindFirstElement(nullptr, 0x00204000, 1);
    ASSERT_NE(lt, nullptr);
    EXPECT_EQ(lt->nLength, big.size());
    EXPECT_EQ(back.FindFirstElement(nullptr, 0x00280010, 1)->nLength, 2u);
}

// A directory: (0004,1220) with two records; the first points at the second.
std::vector<uint8_t> Directory(bool dangling) {
    Writer w;
    w.Meta("1.2.840.10008.1.2.1");
    w.Explicit(0x00041200, "UL", Le32(0));
    w.ExplicitHeader(0x00041220, "SQ", 0xFFFFFFFF);
    const uint32_t second = 132 + 8 + 20 + 12 + 12 + (8 + 12 + 16 + 8);
    w.Tag(kItem), w.U32(0xFFFFFFFF);
    w.Explicit(0x00041400, "UL", Le32(dangling ? 4 : second));
    w.Explicit(0x00041430, "CS", "PATIENT ");
    w.Tag(0xFFFEE00D), w.U32(0);
    w.Tag(kItem), w.U32(0xFFFFFFFF);
    w.Explicit(0x00041400, "UL", Le32(0));
    w.Explicit(0x00041430, "CS", "STUDY ");
    w.Tag(0xFFFEE00D), w.U32(0);
    w.Tag(0xFFFEE0DD), w.U32(0);
    // the first offset names the first record
    const uint32_t first = 132 + 8 + 20 + 12 + 12;
    for (int i = 0; i < 4; ++i) w.b[132 + 8 + 20 + 8 + i] = uint8_t(first >> (8 * i));
    return w.b;
}

TEST_F(DicomWrite, DirectoryOffsetsFollowTheirRecords) {
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(Directory(false)).c_str(), 0), DICOM_SUCCESS);
    for (uint16_t flags : {uint16_t(0), uint16_t(DS_GROUP_LENGTHS), uint16_t(DS_LENGTH_EXPLICIT | DS_IMPLICIT_VR),
                           uint16_t(DS_METAHEADER_ABSENT | DS_EXCLUDE_METAHEADER_GROUP)}) {
        SCOPED_TRACE(flags);
        std::vector<uint8_t> out = Save(ds, flags);
        std::string p = dir.File("back.dcm");
        ASSERT_TRUE(WriteBytes(p, out));
        // read back: each offset names the position of an item
        YDicomDS back;
        ASSERT_EQ(back.LoadDS(p.c_str(), 0), DICOM_SUCCESS);
        DICOMELEMENT *seq = back.FindFirstElement(nullptr, 0x00041220, 1);
        ASSERT_NE(seq, nullptr);
        DICOMELEMENT *i1 = back.GetChildElement(seq, 1);
        ASSERT_NE(i1, nullptr);
        DICOMELEMENT *i2 = back.GetNextElement(i1, 1, 1);
        ASSERT_NE(i2, nullptr);
        DICOMELEMENT *root = back.FindFirstElement(nullptr, 0x00041200, 1);
        DICOMELEMENT *next1 = back.FindFirstElement(back.GetChildElement(i1, 1), 0x00041400, 1);
        DICOMELEMENT *next2 = back.FindFirstElement(back.GetChildElement(i2, 1), 0x00041400, 1);
        ASSERT_TRUE(root && next1 && next2);
        EXPECT_EQ(root->nKey, i1->nKey);
        EXPECT_EQ(next1->nKey, i2->nKey);
        EXPECT_EQ(next2->nKey, 0u);
        // in the data set's own encoding the position is known before saving
        if (flags & DS_IMPLICIT_VR) continue;
        EXPECT_EQ(ds.GetOffsetElement(ds.GetChildElement(ds.FindFirstElement(nullptr, 0x00041220, 1), 1),
                                      flags),
                  i1->nKey);
    }
    // an offset that names no record fails the save
    YDicomDS bad;
    ASSERT_EQ(bad.LoadDS(Put(Directory(true), "bad.dcm").c_str(), 0), DICOM_SUCCESS);
    Save(bad, 0, DICOM_ERROR_WRITE);
}

} // namespace

// ---- sample files saved in every form, read back by pydicom and dcmdump, and
// the data-set bytes next to dcmconv's ----------------------------------------

#include <glob.h>

#include <fstream>
#include <sstream>

namespace {

using namespace dictest;

std::vector<std::string> Glob(const char *pattern) {
    std::vector<std::string> out;
    glob_t g{};
    if (glob(pattern, 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i) out.push_back(g.gl_pathv[i]);
    globfree(&g);
    return out;
}

TEST(DicomWriteOracle, SavedSamplesReadBackAndMatchDcmconv) {
    TempDir dir;
    std::vector<std::string> sources;
    for (const char *p : {"/usr/lib/python3/dist-packages/pydicom/data/test_files/*.dcm",
                          "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/DICOMDIR*",
                          "/usr/lib/python3/dist-packages/pydicom/data/charset_files/*.dcm",
                          "/usr/share/doc/libgdcm3.0/examples/*.dcm", "/usr/share/doc/dicom3tools/examples/*.dcm"}) {
        auto g = Glob(p);
        sources.insert(sources.end(), g.begin(), g.end());
    }
    ASSERT_GT(sources.size(), 80u) << "sample files missing: python3-pydicom, libgdcm-tools, dicom3tools";

    struct Form {
        uint16_t flags;
        const char *dcmconv; // options giving the same data-set bytes, or null
    };
    const Form forms[] = {
        {0, nullptr},
        {DS_IMPLICIT_VR, nullptr},
        {DS_BIG_ENDIAN, nullptr},
        {DS_METAHEADER_ABSENT, nullptr},
        {DS_GROUP_LENGTHS, nullptr},
        {DS_LENGTH_EXPLICIT, nullptr},
        {DS_EXPLICIT_VR | DS_LITTLE_ENDIAN, "+te,-g,-e"},
        {DS_BIG_ENDIAN | DS_GROUP_LENGTHS | DS_LENGTH_EXPLICIT, "+tb,+g,+e"},
        {DS_IMPLICIT_VR | DS_GROUP_LENGTHS, "+ti,+g,-e"},
    };
    std::ofstream list(dir.File("list.txt"));
    size_t loaded = 0, saved = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        YDicomDS ds;
        if (ds.LoadDS(sources[i].c_str(), 0) != DICOM_SUCCESS) continue;
        ++loaded;
        uint16_t tsFlags = 0, comp = 0;
        if (!ds.GetTS(&tsFlags, &comp)) comp = DICOM_IMAGE_COMPRESSION_NONE;
        const bool sourceImplicit = (ds.GetFlags() & DS_IMPLICIT_VR) != 0;
        const bool directory = ds.FindFirstElement(nullptr, 0x00041220, 1) != nullptr;
        // a file rescued after its end: the cut value cannot be written out
        bool cut = false;
        for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1))
            if (e->nLength != ELEMENT_LENGTH_MAX && e->pValueFile &&
                uint64_t(e->nValuePosition) + e->nLength > e->pValueFile->GetSize())
                cut = true;
        for (size_t k = 0; k < sizeof forms / sizeof forms[0]; ++k) {
            const Form &f = forms[k];
            if (f.dcmconv && comp != DICOM_IMAGE_COMPRESSION_NONE) continue;
            const std::string out = dir.File("s" + std::to_string(i) + "_" + std::to_string(k) + ".dcm");
            // a pair not given comes from the data set: implicit VR with big endian is refused
            const uint16_t own = ds.GetFlags();
            const bool big = (f.flags & DS_BIG_ENDIAN) || (!(f.flags & DS_LITTLE_ENDIAN) && (own & DS_BIG_ENDIAN));
            const bool imp = (f.flags & DS_IMPLICIT_VR) || (!(f.flags & DS_EXPLICIT_VR) && (own & DS_IMPLICIT_VR));
            const bool refused = big && imp && comp == DICOM_IMAGE_COMPRESSION_NONE;
            ASSERT_EQ(ds.SaveDS(out.c_str(), f.flags),
                      refused ? DICOM_ERROR_PARAMETER : cut ? DICOM_ERROR_WRITE : DICOM_SUCCESS)
                << sources[i] << " flags " << f.flags;
            if (refused || cut) continue;
            ++saved;
            if (!f.dcmconv) {
                list << "R " << sources[i] << ' ' << out << '\n';
            } else if ((!sourceImplicit || (f.flags & DS_IMPLICIT_VR)) && !directory) {
                // the VRs of an implicit source are a dictionary's choice, and a
                // directory's offsets move with dcmconv's own meta group: no fixed bytes
                list << "C " << f.dcmconv << ' ' << sources[i] << ' ' << out << '\n';
            }
        }
    }
    list.close();
    EXPECT_GT(loaded, 70u);
    std::string cmd = "/usr/bin/python3 " YX_SOURCE_DIR "/dicom/tests/pydicom_saved.py " + dir.File("list.txt") +
                      " " + dir.File("result.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir.File("result.txt"));
    std::string line;
    size_t ok = 0;
    std::vector<std::string> bad;
    while (std::getline(in, line)) {
        if (line.rfind("ok ", 0) == 0) ++ok;
        else if (!line.empty()) bad.push_back(line);
    }
    for (const std::string &b : bad) ADD_FAILURE() << b;
    EXPECT_GT(ok, saved / 2);
}

} // namespace
