// Reading files: meta detection, the encoding candidates, the rescue rule,
// the VR rule, transfer syntaxes, and files that lie.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace dictest;

class DicomRead : public ::testing::Test {
protected:
    TempDir dir;
    std::string Put(const std::vector<uint8_t> &b, const char *name = "f.dcm") {
        std::string p = dir.File(name);
        EXPECT_TRUE(WriteBytes(p, b));
        return p;
    }
    static std::vector<uint32_t> Tags(YDicomDS &ds) {
        std::vector<uint32_t> t;
        for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1)) t.push_back(e->nTag);
        return t;
    }
};

// Eleven elements or more: what the rescue rule asks for beside pixel data.
void Filler(Writer &w, bool explicitVR) {
    for (uint32_t el = 0x1010; el < 0x101A; el += 1) {
        if (explicitVR) w.Explicit(0x00090000 | el, "LO", "ab");
        else w.Implicit(0x00090000 | el, "ab");
    }
}

TEST_F(DicomRead, EncodingsAndMetaDetection) {
    Writer part10;
    part10.Meta("1.2.840.10008.1.2.1");
    part10.Explicit(0x00100010, "PN", "Doe^John");
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(part10.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(ds.GetFlags(), 0x25); // the implicit candidate failed on the syntax
    uint8_t pre[128];
    ds.GetPreamble(pre, 128);
    EXPECT_EQ(pre[5], 0);

    Writer bare;
    bare.Implicit(0x00100010, "Doe^John");
    bare.Implicit(0x00280010, Le16(512));
    ASSERT_EQ(ds.LoadDS(Put(bare.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(ds.GetFlags(), 0x16);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x00280010, 1)->nVR, VR_US);

    Writer dicm; // "DICM" first, no preamble: read from offset 4
    dicm.Bytes("DICM");
    Filler(dicm, true);
    dicm.Explicit(0x00100010, "PN", "Doe^John");
    dicm.Explicit(0x00100020, "LO", "a patient identifier");
    ASSERT_EQ(ds.LoadDS(Put(dicm.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(ds.GetFlags(), DS_METAHEADER_ABSENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR);
    EXPECT_EQ(Tags(ds).size(), 12u);

    Writer big;
    big.Meta("1.2.840.10008.1.2.2");
    big.big = true;
    big.Explicit(0x00280010, "US", std::string{1, 2});
    big.Explicit(0x00091010, "AT", std::string{0, 0x10, 0, 0x20});
    ASSERT_EQ(ds.LoadDS(Put(big.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(ds.GetFlags(), DS_METAHEADER_PRESENT | DS_BIG_ENDIAN | DS_EXPLICIT_VR);
    EXPECT_EQ(*ds.GetShortValue(ds.FindFirstElement(nullptr, 0x00280010, 1), 0, 1), 0x0102);
    EXPECT_EQ(*ds.GetLongValue(ds.FindFirstElement(nullptr, 0x00091010, 1), 0, 1), 0x00100020u);
    uint16_t flags = 0, comp = 9;
    EXPECT_EQ(ds.GetTS(&flags, &comp), 1);
    EXPECT_EQ(flags, 0x28);
    EXPECT_EQ(comp, 0);

    // flags narrow the candidates
    EXPECT_EQ(ds.LoadDS(Put(bare.b).c_str(), DS_EXPLICIT_VR), DICOM_ERROR_FORMAT);
    EXPECT_EQ(ds.GetFirstElement(nullptr, 0, 1), nullptr);
    EXPECT_EQ(ds.LoadDS(Put(bare.b).c_str(), DS_METAHEADER_PRESENT), DICOM_ERROR_READ); // too short for a preamble
    std::vector<uint8_t> nodicm(200, 0);
    EXPECT_EQ(ds.LoadDS(Put(nodicm).c_str(), DS_METAHEADER_PRESENT), DICOM_ERROR_FORMAT);
    EXPECT_EQ(ds.LoadDS(dir.File("missing").c_str(), 0), DICOM_ERROR_OPEN);
    EXPECT_EQ(ds.LoadDS(static_cast<YDicomFile *>(nullptr), 0, 0), DICOM_ERROR_PARAMETER);
}

TEST_F(DicomRead, StructureRules) {
    Writer w;
    w.Explicit(0x00080000, "UL", Le32(30)); // group length: not kept
    w.Explicit(0x00080060, "CS", "MR");
    w.Explicit(0x00080060, "CS", "CT"); // the second of a tag: not kept
    w.ExplicitHeader(0x00081140, "SQ", ELEMENT_LENGTH_MAX);
    w.Tag(0xFFFEE000), w.U32(ELEMENT_LENGTH_MAX);
    w.Explicit(0x00081150, "UI", "1.22");
    w.Tag(0xFFFEE00D), w.U32(4); // a delimitation with a stored length counts as 0
    w.Tag(0xFFFEE0DD), w.U32(0);
    // a second sequence of the same tag: its items are read past, not put on top
    w.ExplicitHeader(0x00081140, "SQ", ELEMENT_LENGTH_MAX);
    w.Tag(0xFFFEE000), w.U32(10);
    w.Explicit(0x00081155, "UI", "12");
    w.Tag(0xFFFEE0DD), w.U32(0);
    w.Explicit(0x00100010, "PN", "Doe");
    w.b.push_back(' ');
    w.b[w.b.size() - 6] = 4; // length 4 with the pad
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(w.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(Tags(ds), (std::vector<uint32_t>{0x00080060, 0x00081140, 0xFFFEE000, 0x00081150, 0x00100010}));
    EXPECT_STREQ(ds.GetStringValue(ds.FindFirstElement(nullptr, 0x00080060, 1), 0, 1), "MR");
    DICOMELEMENT *item = ds.FindFirstElement(nullptr, 0xFFFEE000, 0);
    EXPECT_EQ(item->nVR, VR_OB);
    EXPECT_EQ(item->nKey, 12u + 10 + 10 + 12); // the item's own position in the file
}

TEST_F(DicomRead, OddLengthsAndTheRescueRule) {
    Writer odd;
    odd.Explicit(0x00100010, "PN", "Doe^J"); // odd, no pixel data
    YDicomDS ds;
    EXPECT_EQ(ds.LoadDS(Put(odd.b).c_str(), 0), DICOM_ERROR_FORMAT);

    // encapsulated pixel data, then a damaged element: kept with what came before
    Writer w;
    Filler(w, true);
    w.Explicit(0x00280100, "US", Le16(8));
    w.ExplicitHeader(0x7FE00010, "OB", ELEMENT_LENGTH_MAX);
    w.Tag(0xFFFEE000), w.U32(0);
    w.Tag(0xFFFEE000), w.U32(5), w.Bytes("frame"); // an odd fragment keeps its bytes
    w.Tag(0xFFFEE0DD), w.U32(0);
    w.Explicit(0xFFFAFFFA, "OB", "xx");
    w.b.resize(w.b.size() - 1); // its value runs past the end
    ASSERT_EQ(ds.LoadDS(Put(w.b).c_str(), 0), DICOM_SUCCESS);
    DICOMELEMENT *pix = ds.FindFirstElement(nullptr, 0x7FE00010, 1);
    ASSERT_TRUE(pix);
    EXPECT_EQ(pix->nVR, VR_OB);
    DICOMELEMENT *frame = ds.GetNextElement(ds.GetChildElement(pix, 1), 1, 1);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->nLength, 5u);
    EXPECT_EQ(ds.GetCountValue(frame), 5u);
    DICOMELEMENT *cut = ds.FindFirstElement(nullptr, 0xFFFAFFFA, 1);
    ASSERT_TRUE(cut); // kept, but its value cannot be read
    char b[2];
    EXPECT_FALSE(ds.GetBinaryValue(cut, b, 2));
    EXPECT_EQ(ds.GetCountValue(cut), 0u);
    EXPECT_EQ(ds.GetConvertValue(cut, nullptr), 0u);
    // with fewer than 11 elements nothing is rescued
    Writer few;
    few.ExplicitHeader(0x7FE00010, "OW", 100);
    EXPECT_EQ(ds.LoadDS(Put(few.b).c_str(), 0), DICOM_ERROR_FORMAT);
    // an image is asked for: a data set without pixel data is refused
    Writer plain;
    Filler(plain, true);
    YDicomFile f;
    ASSERT_TRUE(f.Open(Put(plain.b).c_str(), DICOM_FILE_READ | DICOM_FILE_OWNER));
    EXPECT_EQ(ds.LoadDS(&f, 0, 1), DICOM_ERROR_FORMAT);
    EXPECT_TRUE(f.IsOpen()); // the caller's file stays open
}

TEST_F(DicomRead, TheVRRule) {
    // explicit OW pixel data with 8 bits allocated becomes OB
    Writer w;
    w.Explicit(0x00280100, "US", Le16(8));
    w.Explicit(0x7FE00010, "OW", "abcd");
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(w.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x7FE00010, 1)->nVR, VR_OB);
    // implicit curve data by its representation, audio by its sample format
    Writer c;
    c.Implicit(0x50020103, Le16(2));
    c.Implicit(0x50022002, Le16(16));
    c.Implicit(0x5002200C, "abcd");
    c.Implicit(0x50023000, "abcdefgh");
    c.Implicit(0x7FE00010, "abcd");
    ASSERT_EQ(ds.LoadDS(Put(c.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x50023000, 1)->nVR, VR_FL);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x5002200C, 1)->nVR, VR_OW);
    EXPECT_EQ(ds.FindFirstElement(nullptr, 0x7FE00010, 1)->nVR, VR_OW); // no Bits Allocated
    EXPECT_EQ(ds.GetDefaultVR(nullptr, 0x00190000, 0), VR_UL);
    EXPECT_EQ(ds.GetDefaultVR(nullptr, 0x00231234, 0), VR_UN);
    EXPECT_EQ(ds.GetDefaultVR(nullptr, 0xFFFEE000, 0), VR_OB); // an item with nothing above it
    EXPECT_EQ(ds.GetDefaultVR(nullptr, 0xFFFEE000, 1), VR_OB);
    DICOMELEMENT *pix = ds.FindFirstElement(nullptr, 0x7FE00010, 1);
    EXPECT_EQ(ds.GetDefaultVR(pix, 0xFFFEE000, 1), VR_OW);
    // an item on the top level of a file does not bring the reader down
    Writer top;
    top.Tag(0xFFFEE000), top.U32(8);
    top.Implicit(0x00100010, "Doe^");
    ASSERT_EQ(ds.LoadDS(Put(top.b).c_str(), DS_IMPLICIT_VR), DICOM_SUCCESS);
    DICOMELEMENT *item = ds.GetFirstElement(nullptr, 0, 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->nVR, VR_OB);
    EXPECT_EQ(ds.GetChildElement(item, 1)->nTag, 0x00100010u);
}

// Representations of later editions take the long header.
TEST_F(DicomRead, LaterRepresentations) {
    Writer w;
    w.Meta("1.2.840.10008.1.2.1");
    w.Explicit(0x00080119, "UC", "long code value ");
    w.Explicit(0x00081190, "UR", "http://x/ ");
    w.Explicit(0x00660016, "OF", std::string("\0\0\x80\x3F", 4));
    w.Explicit(0x00720073, "OD", std::string("\0\0\0\0\0\0\xF0\x3F", 8));
    w.Explicit(0x00660040, "OL", Le32(7));
    w.Explicit(0x00660047, "SV", std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    w.Explicit(0x00660041, "UV", std::string("\x05\0\0\0\0\0\0\0", 8));
    w.Explicit(0x00660042, "OV", std::string("\x06\0\0\0\0\0\0\0", 8));
    w.Explicit(0x00100010, "PN", "Doe^John");
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(w.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(Tags(ds).size(), 10u);
    auto text = [&](uint32_t tag) {
        DICOMELEMENT *e = ds.FindFirstElement(nullptr, tag, 1);
        std::string s(e ? ds.GetConvertValue(e, nullptr) : 0, '\0');
        if (!s.empty()) ds.GetConvertValue(e, s.data()), s.pop_back();
        return s;
    };
    EXPECT_EQ(text(0x00080119), "long code value");
    EXPECT_EQ(text(0x00081190), "http://x/ ");
    EXPECT_EQ(text(0x00660016), "1");
    EXPECT_EQ(text(0x00720073), "1");
    EXPECT_EQ(text(0x00660040), "7");
    EXPECT_EQ(text(0x00660047), "-2");
    EXPECT_EQ(text(0x00660041), "5");
    EXPECT_EQ(text(0x00660042), "6");
    EXPECT_EQ(text(0x00100010), "Doe^John");
}

TEST_F(DicomRead, TransferSyntaxes) {
    // a syntax the engine does not list: the candidates decide, and the frames are never native
    Writer j2k;
    j2k.Meta("1.2.840.10008.1.2.4.90");
    j2k.Explicit(0x00080008, "CS", "ORIGINAL");
    j2k.Explicit(0x00100010, "PN", "Doe^John");
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(Put(j2k.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_EQ(ds.GetFlags(), 0x25);
    uint16_t flags = 0, comp = 0;
    EXPECT_EQ(ds.GetTS(&flags, &comp), 1);
    EXPECT_EQ(flags, 0x24);
    EXPECT_EQ(comp, DICOM_IMAGE_COMPRESSION_OTHER);
    Writer dfl;
    dfl.Meta("1.2.840.10008.1.2.1.99");
    dfl.Bytes("\x63\x60\x60\x60"); // deflated bytes
    EXPECT_EQ(ds.LoadDS(Put(dfl.b).c_str(), 0), DICOM_ERROR_FORMAT);

    struct Case {
        const char *uid;
        uint16_t flags, comp;
    } cases[] = {
        {"1.2.840.10008.1.2", 0x14, 0},     {"1.2.840.10008.1.20", 0x14, 0}, {"1.2.840.10008.1.2.1 ", 0x24, 0},
        {"1.2.840.10008.1.2.2", 0x28, 0},   {"1.2.840.10008.1.2.5", 0x24, 1}, {"1.2.840.10008.1.2.4.57", 0x24, 2},
        {"1.2.840.10008.1.2.4.70", 0x24, 2}, {"1.2.840.10008.1.2.4.50", 0x24, 3}, {"1.2.840.10008.1.2.4.64", 0x24, 3},
        {"1.2.840.10008.1.2.4.80", 0x24, 4}, {"1.2.840.10008.1.2.4.81", 0x24, 5},
    };
    YDicomDS empty;
    for (const Case &c : cases) {
        EXPECT_EQ(empty.GetTS(&flags, &comp, c.uid), 1);
        EXPECT_EQ(flags, c.flags) << c.uid;
        EXPECT_EQ(comp, c.comp) << c.uid;
    }
    EXPECT_EQ(empty.GetTS(&flags, &comp), 0); // no (0002,0010)
    EXPECT_EQ(flags, 0x14);
    EXPECT_EQ(comp, 0);
    for (const Case &c : cases) {
        if (std::string(c.uid) == "1.2.840.10008.1.20" || std::string(c.uid).back() == ' ') continue;
        if (c.comp == 3 && std::string(c.uid) != "1.2.840.10008.1.2.4.50") continue;
        if (c.comp == 2 && std::string(c.uid) != "1.2.840.10008.1.2.4.70") continue;
        ASSERT_TRUE(empty.SetTS(c.flags, c.comp));
        char text[64] = {};
        empty.FindGetValue(nullptr, 0x00020010, text, 0, sizeof text, VALUE_KIND_CHAR);
        EXPECT_STREQ(text, c.uid);
    }
    EXPECT_FALSE(empty.SetTS(0x24, 9));
}

TEST_F(DicomRead, LoadCloseCopiesTheValues) {
    Writer w;
    w.Implicit(0x00100010, "Doe^John");
    w.Implicit(0x00280010, Le16(64));
    std::string big(5000, 'z');
    w.Implicit(0x00091010, big);
    const std::string path = Put(w.b);
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(path.c_str(), DS_LOAD_CLOSE), DICOM_SUCCESS);
    EXPECT_FALSE(ds.GetLoadFile()->IsOpen());
    ASSERT_EQ(unlink(path.c_str()), 0);
    DICOMELEMENT *e = ds.FindFirstElement(nullptr, 0x00091010, 1);
    EXPECT_EQ(e->pValueFile, ds.GetValueFile());
    std::string got(5000, '\0');
    ASSERT_TRUE(ds.GetBinaryValue(e, got.data(), 5000));
    EXPECT_EQ(got, big);
    EXPECT_STREQ(ds.GetStringValue(ds.FindFirstElement(nullptr, 0x00100010, 1), 0, 1), "Doe^John");
}

// Files that lie: deep nesting, lengths past the end, sequences longer than
// what holds them.
TEST_F(DicomRead, HostileFiles) {
    Writer deep;
    for (int i = 0; i < 300; ++i) {
        deep.ImplicitHeader(0x00081140, ELEMENT_LENGTH_MAX);
        deep.Tag(0xFFFEE000), deep.U32(ELEMENT_LENGTH_MAX);
    }
    YDicomDS ds;
    EXPECT_EQ(ds.LoadDS(Put(deep.b).c_str(), 0), DICOM_ERROR_FORMAT);
    Writer past;
    past.Explicit(0x00100010, "PN", "Doe^John");
    past.ExplicitHeader(0x00091010, "OB", 0x7FFFFFF0);
    EXPECT_EQ(ds.LoadDS(Put(past.b).c_str(), 0), DICOM_ERROR_FORMAT);
    // a sequence whose stated length passes its parent's: the reader stays in bounds
    Writer over;
    over.ExplicitHeader(0x00081140, "SQ", 1000);
    over.Tag(0xFFFEE000), over.U32(900);
    over.Explicit(0x00081150, "UI", "1.22");
    over.Explicit(0x00100010, "PN", "Doe^John");
    ASSERT_EQ(ds.LoadDS(Put(over.b).c_str(), 0), DICOM_SUCCESS);
    EXPECT_FALSE(Tags(ds).empty());
}

} // namespace
