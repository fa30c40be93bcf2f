// Element values: parsing by kind, typed setters, byte ranges, text
// conversion and lookups by tag.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dictest;

// A data set with one element of the VR whose raw value is the given bytes.
struct One {
    // Each One owns its own data set, and e points at an element in it, so a test must use e only
    // while its One is alive.
    YDicomDS ds;
    DICOMELEMENT *e = nullptr;
    // With an empty raw the element is left without a value, which is the starting point for the
    // setter tests. The default tag has an odd group and serves any VR, because the VR is passed
    // explicitly.
    One(uint16_t vr, const std::string &raw, uint32_t tag = 0x00091000, bool big = false) {
        // The byte order is chosen before the element and its value go in, since SetBinaryValue
        // stores words in the order the data set has at that moment.
        if (big) ds.InitDS(DICOM_CLASS_UNKNOWN, DS_BIG_ENDIAN);
        e = ds.InsertElement(nullptr, 0, tag, vr, 0, 0);
        if (e && !raw.empty()) ds.SetBinaryValue(e, raw.data(), static_cast<uint32_t>(raw.size()));
    }
    // Returns all nLength bytes, padding included, so tests can see the pad byte that the string
    // getters hide. Words come out little endian even from a big endian data set.
    std::string Raw() {
        std::string s(e->nLength, '\0');
        if (e->nLength) EXPECT_TRUE(ds.GetBinaryValue(e, s.data(), e->nLength));
        return s;
    }
    // GetConvertValue is called twice: with null it only reports the size, then it fills a buffer
    // of that size. The size counts the terminating zero, which pop_back removes. An empty value
    // reports 0, so nothing may be popped then.
    std::string Text() {
        uint32_t n = ds.GetConvertValue(e, nullptr);
        std::string s(n, '\0');
        if (n) EXPECT_EQ(ds.GetConvertValue(e, s.data()), n);
        if (n) s.pop_back();
        return s;
    }
};

TEST(DicomValue, StringsSplitAndTrimmed) {
    One pn(VR_PN, "Smith^John ");
    EXPECT_EQ(pn.ds.GetCountValue(pn.e), 1u);
    EXPECT_STREQ(pn.ds.GetStringValue(pn.e, 0, 1), "Smith^John");
    One cs(VR_CS, "A\\ B \\C");
    ASSERT_EQ(cs.ds.GetCountValue(cs.e), 3u);
    EXPECT_STREQ(cs.ds.GetStringValue(cs.e, 1, 1), "B");
    EXPECT_STREQ(cs.ds.GetStringValue(cs.e, 2, 1), "C");
    // Index 2 plus count 2 reaches past the three values. The getter answers null instead of
    // handing out the one value that is left.
    EXPECT_EQ(cs.ds.GetStringValue(cs.e, 2, 2), nullptr);
    // ELEMENT_LENGTH_MAX as the count means everything from the index to the end, here B and C.
    EXPECT_STREQ(cs.ds.GetStringValue(cs.e, 1, ELEMENT_LENGTH_MAX), "B");
    // In LT a backslash is ordinary text and not a separator, so the value counts as one and keeps
    // it.
    One lt(VR_LT, "a\\bc");
    EXPECT_EQ(lt.ds.GetCountValue(lt.e), 1u);
    EXPECT_STREQ(lt.ds.GetStringValue(lt.e, 0, 1), "a\\bc");
    // The explicit length 6 keeps the zero pad byte in the string; a plain literal would stop
    // before it. The getter must drop that byte.
    One ui(VR_UI, std::string("1.2.3\0", 6));
    EXPECT_STREQ(ui.ds.GetStringValue(ui.e, 0, 1), "1.2.3");
    EXPECT_EQ(ui.ds.GetShortValue(ui.e, 0, 1), nullptr); // another kind is refused
}

TEST(DicomValue, DatesTimesAgesTags) {
    // The dotted form and the plain form must give the same three numbers.
    for (const char *d : {"20010315", "2001.03.15"}) {
        One da(VR_DA, d);
        VALUEDATE *v = da.ds.GetDateValue(da.e, 0, 1);
        ASSERT_TRUE(v) << d;
        EXPECT_EQ(v->nYear, 2001);
        EXPECT_EQ(v->nMonth, 3);
        EXPECT_EQ(v->nDay, 15);
    }
    One tm(VR_TM, "101530.25 ");
    VALUETIME *t = tm.ds.GetTimeValue(tm.e, 0, 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->nHours, 10);
    EXPECT_EQ(t->nMinutes, 15);
    EXPECT_EQ(t->nSeconds, 30);
    EXPECT_EQ(t->nFractions, 25u);
    // Two values in one element: the first has a fraction and an offset, the second neither, so
    // its fields must be 0 and not left over from the first. The offset is the number after the
    // sign, so +0100 becomes 100, not a count of minutes.
    One dt(VR_DT, "20010315101530.5+0100\\20010315101530");
    VALUEDATETIME *x = dt.ds.GetDateTimeValue(dt.e, 0, 2);
    ASSERT_TRUE(x);
    EXPECT_EQ(x[0].nFractions, 5u);
    EXPECT_EQ(x[0].nOffset, 100);
    EXPECT_EQ(x[1].nFractions, 0u);
    EXPECT_EQ(x[1].nOffset, 0);
    EXPECT_EQ(x[1].nSeconds, 30);
    One as(VR_AS, "045Y");
    VALUEAGE *a = as.ds.GetAgeValue(as.e, 0, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->nNumber, 45);
    EXPECT_EQ(a->nUnit, 'Y');
    // An AT value is two 16-bit halves, group first. The stored bytes are 10 00 20 00; reading
    // them as one little endian 32-bit number would give 0x00200010, so the getter has to join the
    // halves as group << 16 | element.
    One at(VR_AT, Le16(0x0010) + Le16(0x0020));
    ASSERT_TRUE(at.ds.GetLongValue(at.e, 0, 1));
    EXPECT_EQ(*at.ds.GetLongValue(at.e, 0, 1), 0x00100020u);
    EXPECT_EQ(at.Text(), "0010:0020");
}

TEST(DicomValue, TypedSettersBuildTheBytes) {
    One cs(VR_CS, "");
    // Several texts are passed as one buffer with a zero byte after each, and the count says how
    // many to take. The setter joins them with backslashes: 2 + 1 + 2 characters make 5, padded to
    // 6.
    ASSERT_TRUE(cs.ds.SetStringValue(cs.e, "AB\0CD", 2));
    EXPECT_EQ(cs.Raw(), "AB\\CD "); // odd length padded with a space
    ASSERT_TRUE(cs.ds.SetStringValue(cs.e, "  A  \0B ", 2));
    EXPECT_EQ(cs.Raw(), "A\\B "); // each text trimmed as the whole is built
    One ui(VR_UI, "");
    // UI is padded with a zero byte where the other text VRs here use a space.
    ASSERT_TRUE(ui.ds.SetStringValue(ui.e, "1.2.3", 1));
    EXPECT_EQ(ui.Raw(), std::string("1.2.3\0", 6));
    One ds(VR_DS, "");
    // The four numbers cover a whole number, which keeps its point, a plain fraction, a small
    // number that needs an exponent, and one with more than 15 significant digits, which is
    // rounded to 15. The result has 4 + 3 + 6 + 20 characters and three separators, 36 in all, so
    // no pad is added.
    const double d[] = {100.0, 0.5, 1e-5, 123456789012345678.0};
    ASSERT_TRUE(ds.ds.SetDoubleValue(ds.e, d, 4));
    EXPECT_EQ(ds.Raw(), "100.\\0.5\\1.E-05\\1.23456789012346E+17");
    One is(VR_IS, "");
    // The interface takes unsigned values, so -12 travels as its 32-bit pattern, and the setter
    // must read it as signed to write "-12" and not 4294967284.
    const uint32_t iv[] = {static_cast<uint32_t>(-12), 7};
    ASSERT_TRUE(is.ds.SetLongValue(is.e, iv, 2));
    EXPECT_EQ(is.Raw(), "-12\\7 ");
    One dates(VR_DA, "");
    VALUEDATE dv = {2001, 3, 15};
    ASSERT_TRUE(dates.ds.SetDateValue(dates.e, &dv, 1));
    EXPECT_EQ(dates.Raw(), "20010315");
    One times(VR_TM, "");
    VALUETIME tv = {10, 15, 30, 25};
    ASSERT_TRUE(times.ds.SetTimeValue(times.e, &tv, 1));
    EXPECT_EQ(times.Raw(), "101530.25 ");
    One dts(VR_DT, "");
    VALUEDATETIME dtv = {2001, 3, 15, 10, 15, 30, 5, -500};
    ASSERT_TRUE(dts.ds.SetDateTimeValue(dts.e, &dtv, 1));
    EXPECT_EQ(dts.Raw(), "20010315101530.5-500");
    One ages(VR_AS, "");
    // The number is filled up to three digits, so 5 weeks become 005W.
    VALUEAGE av = {5, 'W'};
    ASSERT_TRUE(ages.ds.SetAgeValue(ages.e, &av, 1));
    EXPECT_EQ(ages.Raw(), "005W");
    One fl(VR_FL, "");
    EXPECT_FALSE(fl.ds.SetShortValue(fl.e, nullptr, 1));
    EXPECT_EQ(fl.ds.GetShortValue(fl.e, 0, 1), nullptr);
    One at(VR_AT, "");
    // Written group half first, each half little endian: 28 00 10 00. This is the reverse of the
    // AT reading in DatesTimesAgesTags.
    const uint32_t tag = 0x00280010;
    ASSERT_TRUE(at.ds.SetLongValue(at.e, &tag, 1));
    EXPECT_EQ(at.Raw(), Le16(0x0028) + Le16(0x0010));
    // count 0 empties
    ASSERT_TRUE(cs.ds.SetStringValue(cs.e, "X", 0));
    EXPECT_EQ(cs.e->nLength, 0u);
    EXPECT_EQ(cs.ds.GetCountValue(cs.e), 0u);
}

TEST(DicomValue, IndexAndCountBounds) {
    std::string raw;
    // Five 32-bit values, 1 to 5, so the value at index i is i + 1 and a wrong start shows at
    // once.
    for (uint32_t i = 1; i <= 5; ++i) raw += Le32(i);
    One ul(VR_UL, raw);
    // From index 2 to the end there are three values, 3, 4 and 5, so p[2] is the last one that may
    // be read.
    uint32_t *p = ul.ds.GetLongValue(ul.e, 2, ELEMENT_LENGTH_MAX);
    ASSERT_TRUE(p);
    EXPECT_EQ(p[0], 3u);
    EXPECT_EQ(p[2], 5u);
    // 2 + 4 is 6, one more than the five values. The next line starts at the count itself, which
    // is refused even when asking for whatever is left; index 4 with count 1 is the last valid
    // request.
    EXPECT_EQ(ul.ds.GetLongValue(ul.e, 2, 4), nullptr);
    EXPECT_EQ(ul.ds.GetLongValue(ul.e, 5, ELEMENT_LENGTH_MAX), nullptr);
    EXPECT_TRUE(ul.ds.GetLongValue(ul.e, 4, 1));
}

// Overwrite, insert and delete inside a value, in place where they fit,
// otherwise as a new copy at the end of the value file.
TEST(DicomValue, ByteRanges) {
    // Byte values must behave the same in both orders, while the word value further down is stored
    // differently in each. Each step works on the result of the one before, so their order
    // matters.
    for (bool big : {false, true}) {
        One ob(VR_OB, "abcdef", 0x00091010, big);
        ASSERT_TRUE(ob.ds.SetBinaryValue(ob.e, "XY", 2, 2));
        EXPECT_EQ(ob.Raw(), "abXYef");
        // Offset 4 plus size 4 is 8, two bytes past the old length of 6: "ef" is overwritten and
        // the rest extends the value.
        ASSERT_TRUE(ob.ds.SetBinaryValue(ob.e, "1234", 4, 4)); // grows
        EXPECT_EQ(ob.Raw(), "abXY1234");
        ASSERT_TRUE(ob.ds.SetBinaryValue(ob.e, "!", 99, 1)); // offset cut to the length, padded with 0
        EXPECT_EQ(ob.Raw(), std::string("abXY1234!\0", 10));
        ASSERT_TRUE(ob.ds.InsertBinaryValue(ob.e, "--", 2, 2));
        EXPECT_EQ(ob.Raw(), std::string("ab--XY1234!\0", 12));
        // Takes out the two bytes at offset 4, "XY", and closes the gap. The pad byte added
        // earlier is by now part of the value and stays.
        ASSERT_TRUE(ob.ds.DeleteBinaryValue(ob.e, 4, 2));
        EXPECT_EQ(ob.Raw(), std::string("ab--1234!\0", 10));
        ASSERT_TRUE(ob.ds.DeleteBinaryValue(ob.e, 8, 0xFFFFFFFF)); // to the end
        EXPECT_EQ(ob.Raw(), "ab--1234");
        EXPECT_TRUE(ob.ds.DeleteBinaryValue(ob.e, 50, 2)); // nothing to delete
        EXPECT_TRUE(ob.ds.InsertBinaryValue(ob.e, "x", 0, 0));
        // A size this large cannot be stored. The call must fail and leave the old bytes as they
        // were, which the next line checks.
        EXPECT_FALSE(ob.ds.SetBinaryValue(ob.e, "x", 0, 0xFFFFFFFF));
        EXPECT_EQ(ob.Raw(), "ab--1234");
        ASSERT_TRUE(ob.ds.SetBinaryValue(ob.e, "x", 0, 0)); // size 0 empties
        EXPECT_EQ(ob.e->nLength, 0u);
        // words are stored in the data set's order and handed out little endian
        One ow(VR_OW, Le16(0x1234) + Le16(0x5678), 0x00091011, big);
        uint8_t stored[4];
        // Reads the value file directly, because GetBinaryValue would turn the words to little
        // endian and hide how they are stored. For 0x1234 the first stored byte is 0x12 in a big
        // endian data set and 0x34 in a little endian one.
        ASSERT_TRUE(ow.ds.GetValueFile()->Seek(ow.e->nValuePosition, 0) && ow.ds.GetValueFile()->Read(stored, 4));
        EXPECT_EQ(stored[0], big ? 0x12 : 0x34);
        EXPECT_EQ(*ow.ds.GetShortValue(ow.e, 1, 1), 0x5678);
        uint8_t part[2];
        // Two bytes from offset 2 are the second word, 0x5678, whose low byte 0x78 comes first in
        // either data set. Asking for four bytes from there would pass the length of 4 and is
        // refused, not cut.
        ASSERT_TRUE(ow.ds.GetBinaryValue(ow.e, part, 2, 2));
        EXPECT_EQ(part[0], 0x78);
        EXPECT_FALSE(ow.ds.GetBinaryValue(ow.e, part, 4, 2));
    }
    YDicomDS ds;
    // VR 0 leaves the VR to be found from the tag, here a sequence. Its content is child items, so
    // it takes no bytes and counts no values.
    DICOMELEMENT *sq = ds.InsertElement(nullptr, 0, 0x00081140, 0, 0, 0);
    EXPECT_FALSE(ds.SetBinaryValue(sq, "ab", 2));
    EXPECT_EQ(ds.GetCountValue(sq), 0u);
}

TEST(DicomValue, TextOfValues) {
    // Each row gives stored bytes and the text expected from them. The same bytes depend on the
    // VR: 65535 reads as 65535 in US and as -1 in SS. The OF bytes 00 00 80 3F are the float 1.
    // Pad spaces must not reach the text.
    struct Case {
        uint16_t vr;
        std::string raw, text;
    } cases[] = {
        {VR_DA, "20010315", "03/15/2001"},
        {VR_TM, "101530.25 ", "10:15:30.25"},
        {VR_DT, "20010315101530.5+0100", "03/15/2001  10:15:30.5+100"},
        {VR_AS, "045Y\\003D", "45 years\\3 days"},
        {VR_DS, "1.5\\-2 ", "1.5\\-2"},
        {VR_IS, "-7\\12", "-7\\12"},
        {VR_US, Le16(65535) + Le16(1), "65535\\1"},
        {VR_SS, Le16(65535), "-1"},
        {VR_UL, Le32(4000000000u), "4000000000"},
        {VR_SL, Le32(0xFFFFFFFE), "-2"},
        {VR_OB, "\x01\xAB", "01\\AB"},
        {VR_CS, "A\\B ", "A\\B"},
        {VR_UC, "long\\text", "long\\text"},
        {VR_OF, std::string("\0\0\x80\x3F", 4), "1"},
    };
    for (const Case &c : cases) {
        One one(c.vr, c.raw);
        EXPECT_EQ(one.Text(), c.text) << VRText(c.vr);
    }
    One da(VR_DA, "20010315");
    // The ten characters of 03/15/2001 and the terminating zero.
    EXPECT_EQ(da.ds.GetConvertValue(da.e, nullptr), 11u);
    // a huge double: the fewest digits that read back
    One fd(VR_FD, "");
    const double huge = 1e300;
    ASSERT_TRUE(fd.ds.SetDoubleValue(fd.e, &huge, 1));
    EXPECT_EQ(fd.Text(), "1e+300");
    // An empty value needs no room at all, not even for a terminator, which is why callers must
    // test for 0 before dropping the last byte.
    One empty(VR_CS, "");
    EXPECT_EQ(empty.ds.GetConvertValue(empty.e, nullptr), 0u);
}

TEST(DicomValue, ValuesFromText) {
    One da(VR_DA, "");
    ASSERT_TRUE(da.ds.SetConvertValue(da.e, "03/15/2001", 1));
    EXPECT_EQ(da.Raw(), "20010315");
    One as(VR_AS, "");
    // Only the unit's first letter is kept, in upper case, and each number gets three digits. The
    // nine characters of the joined result are padded to ten.
    ASSERT_TRUE(as.ds.SetConvertValue(as.e, "5 years\\3 days", 2));
    EXPECT_EQ(as.Raw(), "005Y\\003D ");
    One ss(VR_SS, "");
    ASSERT_TRUE(ss.ds.SetConvertValue(ss.e, "-12\\7", 2));
    // The getter hands out unsigned 16-bit values, so the cast is needed to see -12 and not 65524.
    EXPECT_EQ(static_cast<int16_t>(ss.ds.GetShortValue(ss.e, 0, 2)[0]), -12);
    EXPECT_EQ(ss.ds.GetShortValue(ss.e, 0, 2)[1], 7);
    One at(VR_AT, "");
    ASSERT_TRUE(at.ds.SetConvertValue(at.e, "0028:0010", 1));
    EXPECT_EQ(*at.ds.GetLongValue(at.e, 0, 1), 0x00280010u);
    One dt(VR_DT, "");
    ASSERT_TRUE(dt.ds.SetConvertValue(dt.e, "03/15/2001  10:15:30.5-500", 1));
    EXPECT_EQ(dt.Raw(), "20010315101530.5-500");
    One tm(VR_TM, "");
    ASSERT_TRUE(tm.ds.SetConvertValue(tm.e, "10:15:30.25", 1));
    EXPECT_EQ(tm.Raw(), "101530.25 ");
    One ob(VR_OB, "");
    ASSERT_TRUE(ob.ds.SetConvertValue(ob.e, "01\\AB", 2));
    EXPECT_EQ(ob.Raw(), "\x01\xAB");
    // fewer values than asked for: what the text holds
    One us(VR_US, "");
    ASSERT_TRUE(us.ds.SetConvertValue(us.e, "1\\2", 5));
    EXPECT_EQ(us.ds.GetCountValue(us.e), 2u);
    One cs(VR_CS, "");
    // The text holds three values but two are asked for, so C is dropped.
    ASSERT_TRUE(cs.ds.SetConvertValue(cs.e, "A\\B\\C", 2));
    EXPECT_EQ(cs.Raw(), "A\\B ");
    // round trip through the text form
    One ds(VR_DS, "");
    ASSERT_TRUE(ds.ds.SetConvertValue(ds.e, "0.25\\-3", 2));
    EXPECT_EQ(ds.Text(), "0.25\\-3");
}

TEST(DicomValue, LookupsByTag) {
    YDicomDS ds;
    DICOMELEMENT *bits = ds.InsertElement(nullptr, 0, 0x00280100, 0, 0, 0);
    uint16_t sixteen = 16;
    ASSERT_TRUE(ds.SetShortValue(bits, &sixteen, 1));
    uint32_t v = 0;
    // Stored as a 16-bit value and asked for as 32-bit: FindGetValue converts between kinds, where
    // the typed getters refuse. It returns the number of values copied.
    EXPECT_EQ(ds.FindGetValue(nullptr, 0x00280100, &v, 0, 1, VALUE_KIND_LONG), 1u);
    EXPECT_EQ(v, 16u);
    ASSERT_TRUE(ds.SetTS(DS_LITTLE_ENDIAN | DS_EXPLICIT_VR, 0));
    char ts[256];
    // Filled with a visible character so that the terminator checked below must come from the call
    // and not from a buffer that was already zero.
    std::memset(ts, 'x', sizeof ts);
    // The syntax has 19 characters, and the zero byte after them makes 20.
    EXPECT_EQ(ds.FindGetValue(nullptr, 0x00020010, ts, 0, 256, VALUE_KIND_CHAR), 20u);
    EXPECT_STREQ(ts, "1.2.840.10008.1.2.1");
    char cut[5];
    // With room for 5 only four characters are copied, so that the text still ends in a zero byte.
    EXPECT_EQ(ds.FindGetValue(nullptr, 0x00020010, cut, 0, 5, VALUE_KIND_CHAR), 5u);
    EXPECT_STREQ(cut, "1.2.");
    // creates the element with the VR of the rule
    DICOMELEMENT *mod = ds.FindSetValue(nullptr, 0x00080060, "MR", 2, VALUE_KIND_CHAR);
    ASSERT_TRUE(mod);
    EXPECT_EQ(mod->nVR, VR_CS);
    EXPECT_STREQ(ds.GetStringValue(mod, 0, 1), "MR");
    // numbers across VRs: IS and DS as text, from any kind
    const double spacing[] = {0.5, 0.25};
    DICOMELEMENT *px = ds.FindSetValue(nullptr, 0x00280030, spacing, 2, VALUE_KIND_DOUBLE);
    ASSERT_TRUE(px);
    std::string raw(px->nLength, '\0');
    ASSERT_TRUE(ds.GetBinaryValue(px, raw.data(), px->nLength));
    EXPECT_EQ(raw, "0.5\\0.25");
    uint16_t ints[2];
    // Starts at index 1 and asks for five, but only one value is left. Unlike the typed getters,
    // which return null here, this call delivers what there is and returns 1.
    EXPECT_EQ(ds.FindGetValue(nullptr, 0x00280030, ints, 1, 5, VALUE_KIND_SHORT), 1u);
    EXPECT_EQ(ints[0], 0); // 0.25 truncated
    const uint32_t frames = 12;
    ASSERT_TRUE(ds.FindSetValue(nullptr, 0x00280008, &frames, 1, VALUE_KIND_LONG));
    EXPECT_EQ(ds.FindGetValue(nullptr, 0x00280008, &v, 0, 1, VALUE_KIND_LONG), 1u);
    EXPECT_EQ(v, 12u);
    // an AT read as short kinds gives the element number
    const uint32_t pointer = 0x00181063;
    ASSERT_TRUE(ds.FindSetValue(nullptr, 0x00280009, &pointer, 1, VALUE_KIND_LONG));
    uint16_t el = 0;
    EXPECT_EQ(ds.FindGetValue(nullptr, 0x00280009, &el, 0, 1, VALUE_KIND_SHORT), 1u);
    EXPECT_EQ(el, 0x1063);
    // found upwards from a nested level; none gives 0
    DICOMELEMENT *seq = ds.InsertElement(nullptr, 0, 0x00081140, 0, 0, 0);
    DICOMELEMENT *item = ds.InsertElement(seq, 1, 0xFFFEE000, 0, 1, ELEMENT_INDEX_MAX);
    // Placed inside the item of the sequence, while (0028,0100) is at the top level. A search that
    // starts here finds nothing in the item and has to climb to reach it.
    DICOMELEMENT *inner = ds.InsertElement(item, 1, 0x00081150, 0, 0, 0);
    EXPECT_EQ(ds.FindGetValue(inner, 0x00280100, &v, 0, 1, VALUE_KIND_LONG), 1u);
    EXPECT_EQ(ds.FindGetValue(inner, 0x00280101, &v, 0, 1, VALUE_KIND_LONG), 0u);
    // A null buffer is allowed: nothing is copied, but the count is still returned, so it can be
    // used to ask whether a value is there.
    EXPECT_EQ(ds.FindGetValue(nullptr, 0x00280100, nullptr, 0, 1, VALUE_KIND_LONG), 1u);
}

// Values that grow, shrink and move in turn keep their bytes, and the value
// file reuses what they leave behind: its size stays near the sum of the
// values, however many edits were made.
TEST(DicomValue, EditsInTurnKeepBytesAndReuseRoom) {
    for (bool big : {false, true}) {
        YDicomDS ds;
        if (big) ds.InitDS(DICOM_CLASS_UNKNOWN, DS_BIG_ENDIAN);
        const uint32_t tags[] = {0x00091010, 0x00091011, 0x00091012, 0x00091013};
        DICOMELEMENT *e[4];
        // A plain string beside each element receives the same edits, and so says what length and
        // bytes the element must have.
        std::string model[4];
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(e[i] = ds.InsertElement(nullptr, 0, tags[i], i % 2 ? VR_OW : VR_OB, 0, 0));
        // The fixed seed makes every run perform the same edits, so a failing step number can be
        // reproduced.
        uint32_t seed = 12345;
        auto rnd = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            // The low 8 bits are dropped because in a generator of this kind, taken modulo a power
            // of two, they repeat after short cycles. For n of 0 it returns 0 and avoids a
            // division by zero.
            return n ? (seed >> 8) % n : 0u;
        };
        // The largest total size the four values ever had together. The file may stay at its
        // high-water mark after values shrink, so its size is measured against this and not
        // against the final sum.
        size_t most = 0;
        for (int step = 0; step < 3000; ++step) {
            const int k = static_cast<int>(rnd(4));
            std::string &m = model[k];
            const uint32_t len = static_cast<uint32_t>(m.size());
            // Sizes are even, 2 to 400 and later 2 to 40. An odd length would be padded, and then
            // nLength and the model would differ; even steps also keep the OW words whole.
            const uint32_t size = 2 * (1 + rnd(step < 2000 ? 200 : 20));
            std::string bytes(size, '\0');
            for (char &c : bytes) c = static_cast<char>('a' + rnd(26));
            // An even offset from 0 to len inclusive. With len 10, rnd(6) gives 0 to 5 and so 0 to
            // 10; at the end, an insert appends and a delete removes nothing.
            const uint32_t at = 2 * rnd(len / 2 + 1);
            // The first 2000 steps draw only 0 to 4, so nothing is deleted and values mostly grow.
            // After that 5 to 7 are drawn too and go to default, so three in eight steps delete.
            switch (rnd(step < 2000 ? 5 : 8)) {
            case 0: case 1: // append, as frames are
                ASSERT_TRUE(ds.InsertBinaryValue(e[k], bytes.data(), len, size));
                m += bytes;
                break;
            case 2:
                ASSERT_TRUE(ds.InsertBinaryValue(e[k], bytes.data(), at, size));
                m.insert(at, bytes);
                break;
            case 3:
                ASSERT_TRUE(ds.SetBinaryValue(e[k], bytes.data(), at, size));
                // An overwrite may run past the end. With len 10, at 8 and size 6, two bytes are
                // replaced and four added, which gives 14. The min keeps the replaced part inside
                // the old string.
                m.replace(at, std::min<size_t>(size, len - at), bytes);
                break;
            case 4:
                ASSERT_TRUE(ds.SetBinaryValue(e[k], bytes.data(), size));
                m = bytes;
                break;
            default:
                ASSERT_TRUE(ds.DeleteBinaryValue(e[k], at, size));
                if (at < len) m.erase(at, size);
                break;
            }
            // Checked after each step, so the first edit that goes wrong is named. The bytes are
            // compared only once, after the loop.
            ASSERT_EQ(e[k]->nLength, m.size()) << step;
            most = std::max(most, model[0].size() + model[1].size() + model[2].size() + model[3].size());
        }
        for (int i = 0; i < 4; ++i) {
            std::string got(e[i]->nLength, '\0');
            if (!got.empty()) ASSERT_TRUE(ds.GetBinaryValue(e[i], got.data(), e[i]->nLength));
            EXPECT_EQ(got, model[i]) << i << (big ? " big" : " little");
        }
        // without reuse the file grows with every move (several megabytes here)
        EXPECT_LT(ds.GetValueFile()->GetSize(), 2 * most + 65536) << most;
        // values deleted with their elements give their room back
        const uint32_t before = ds.GetValueFile()->GetSize();
        // With all four values gone their room is free, so the 1000 bytes of the new element must
        // fit there without making the file longer.
        for (int i = 0; i < 4; ++i) ds.DeleteElement(e[i]);
        DICOMELEMENT *n = ds.InsertElement(nullptr, 0, 0x00091020, VR_OB, 0, 0);
        std::string small(1000, 'z');
        ASSERT_TRUE(ds.SetBinaryValue(n, small.data(), 1000));
        EXPECT_LE(ds.GetValueFile()->GetSize(), before);
    }
}

// Values pydicom writes, as the text form gives them: time fractions keep
// the digits of their text (.09 is not .9, nor .000009 9), decimals read back
// as the numbers pydicom reads, and the text stores the same time again.
TEST(DicomValueOracle, TextKeepsTheDigitsPydicomReads) {
    TempDir dir;
    // The script writes v.dcm, reads it back with pydicom and puts one line per tag in want.txt:
    // the tag in hex, a tab and the values. Times are spelled as the text form does: 0001 has no
    // seconds and becomes 00:01:00.0, and the offset +0100 becomes +100. Numbers are written with
    // repr, which keeps all digits of a double, and are separated by spaces.
    const std::string py = R"(
import sys
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian
d = Dataset()
d.file_meta = FileMetaDataset()
d.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
d.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
d.file_meta.MediaStorageSOPInstanceUID = '1.2.3.4'
d.is_little_endian, d.is_implicit_VR = True, False
d.StudyTime = '093829.09'
d.SeriesTime = '093829.000009'
d.AcquisitionTime = '101530'
d.ContentTime = ['235959.123456', '0001']
d.AcquisitionDateTime = '20010315101530.000009+0100'
d.SliceThickness = '0.00000012345'
d.PixelSpacing = ['0.1', '3.3333333333333']
d.add_new(0x00189087, 'FD', [0.1, 1e-300, 2.0 / 3.0])
d.add_new(0x00700014, 'FL', [0.1, 16777217.0])
d.save_as(sys.argv[1] + '/v.dcm', write_like_original=False)
e = pydicom.dcmread(sys.argv[1] + '/v.dcm')
with open(sys.argv[1] + '/want.txt', 'w') as out:
    for tag in (0x00080030, 0x00080031, 0x00080032, 0x00080033, 0x0008002A):
        texts = []
        for v in e[tag].value if e[tag].VM > 1 else [e[tag].value]:
            v = str(v).strip()
            if e[tag].VR == 'DT':
                t, off = v[8:].split('+')
                texts.append('%s/%s/%s  %s:%s:%s.%s+%d' % (v[4:6], v[6:8], v[0:4], t[0:2], t[2:4], t[4:6],
                                                         t.split('.')[1], int(off)))
            else:
                frac = v.split('.')[1] if '.' in v else '0'
                texts.append('%s:%s:%s.%s' % (v[0:2], v[2:4], (v[4:6] or '00'), frac))
        out.write('%08x\t%s\n' % (tag, '\\'.join(texts)))
    for tag in (0x00180050, 0x00280030, 0x00189087, 0x00700014):
        vals = e[tag].value if e[tag].VM > 1 else [e[tag].value]
        out.write('%08x\t%s\n' % (tag, ' '.join(repr(float(x)) for x in vals)))
)";
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before Python opens it.
    std::ofstream(dir.File("v.py")) << py;
    ASSERT_EQ(std::system((ToolEnv(dir) + "/usr/bin/python3 " + dir.File("v.py") + " " + dir.path).c_str()), 0);
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(dir.File("v.dcm").c_str(), 0), DICOM_SUCCESS);
    std::ifstream want(dir.File("want.txt"));
    std::string line;
    int lines = 0;
    while (std::getline(want, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::string tag = line.substr(0, tab);
        std::istringstream in(line.substr(tab + 1));
        DICOMELEMENT *e = ds.FindFirstElement(nullptr, static_cast<uint32_t>(std::stoul(tag, nullptr, 16)), 1);
        ASSERT_NE(e, nullptr) << tag;
        // The same two calls as One::Text, for the element of the current line. It is a lambda
        // because it runs again after the value has been stored anew.
        auto textOf = [&]() {
            std::string t(ds.GetConvertValue(e, nullptr), '\0');
            if (!t.empty()) ds.GetConvertValue(e, t.data()), t.pop_back();
            return t;
        };
        const std::string text = textOf();
        ASSERT_FALSE(text.empty()) << tag;
        ++lines;
        if (e->nVR == VR_TM || e->nVR == VR_DT) {
            // Times must match character by character, since a comparison as numbers would let .09
            // pass for .9 once the leading zero is lost.
            EXPECT_EQ(text, line.substr(tab + 1)) << tag;
            // the text stores the same value again, fraction digits and all
            ASSERT_TRUE(ds.SetConvertValue(e, text.c_str(), ds.GetCountValue(e)));
            EXPECT_EQ(textOf(), text) << tag;
            continue;
        }
        // decimals: each value reads back as the number pydicom reads
        std::vector<std::string> ours;
        std::istringstream split(text);
        for (std::string v; std::getline(split, v, '\\');) ours.push_back(v);
        std::vector<double> theirs;
        for (double v; in >> v;) theirs.push_back(v);
        ASSERT_EQ(ours.size(), theirs.size()) << tag << " " << text;
        for (size_t i = 0; i < ours.size(); ++i) {
            // An FL value is compared as a float. pydicom widens it to double, so 0.1 is listed as
            // 0.10000000149011612, and a shorter text that names the same float would fail a
            // comparison as doubles.
            if (e->nVR == VR_FL)
                EXPECT_EQ(std::strtof(ours[i].c_str(), nullptr), static_cast<float>(theirs[i])) << tag << " " << text;
            else
                EXPECT_EQ(std::strtod(ours[i].c_str(), nullptr), theirs[i]) << tag << " " << text;
        }
    }
    // Five time tags and four number tags. Without this check an empty or short want.txt would
    // pass with nothing compared.
    EXPECT_EQ(lines, 9);
}

} // namespace
