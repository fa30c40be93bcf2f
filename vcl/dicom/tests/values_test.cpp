// Typed values of the DICOM component's current element, read against
// pydicom's values and written back for pydicom and dcmdump to read.
#include <Dicomvcl.h>

#include <gtest/gtest.h>

#include "dicomkit.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace yorlvcl;
using namespace dicomkit;

namespace {

// Directory that holds the fixture files, filled once for the suite. An empty string counts as a
// failed set-up, and the tests build their paths from it.
std::string g_values;

class DicomValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_values = Fixtures();
    ASSERT_FALSE(g_values.empty()) << "the fixtures";
  }
  // A fresh component for every test, so typed arrays, the current element and the last error
  // don't carry over from one test to the next.
  void SetUp() override {
    dc = std::make_unique<TYORLDicom>(nullptr);
    dc->SetName("YORLDicom1");
    ASSERT_EQ(dc->LoadDS(g_values + "/native16.dcm", 0), 1);
    dc->IncludeVolatile = true;
  }
  // Positions the component on a tag with method errors on, so an unexpected failure raises with
  // its text. A test that wants status codes back as return values must switch method errors off
  // after this call, not before it.
  void At(uint32_t tag) {
    dc->SetEnableMethodErrors(true);
    ASSERT_EQ(dc->FindFirstElement(tag, false), 1) << std::hex << tag;
  }
  // pydicom reads the element of the file as this text
  static bool Pydicom(const std::string &file, const char *tag, const std::string &text) {
    // The text stands in single quotes so that the shell leaves backslashes and carets alone; it
    // must therefore hold no single quote itself. Exit code 0 means that the values agree.
    return std::system(("/usr/bin/python3 " YX_DICOM_FIXTURES_PY " check '" + file + "' " + tag + " '" + text + "'")
                           .c_str()) == 0;
  }
  // Reads all values of the current element with one call, then joins them with a backslash, the
  // DICOM separator for multiple values. Three entries 1.5, 4 and 3 give 1.5\4\3, and an element
  // without values gives an empty text.
  std::string Joined(int (TYORLDicom::*read)(uint32_t, uint32_t), std::function<std::string(uint32_t)> entry) {
    const uint32_t n = static_cast<uint32_t>(dc->ValueCount());
    EXPECT_EQ((dc.get()->*read)(0, n), 1);
    std::string s;
    for (uint32_t k = 0; k < n; ++k) s += (k ? "\\" : "") + entry(k);
    return s;
  }
  std::unique_ptr<TYORLDicom> dc;
};

// %g drops trailing zeros, so 4.0 becomes "4" and 1.5 stays "1.5".
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

TEST_F(DicomValues, TypedReadsAreWhatPydicomReads) {
  const std::string file = g_values + "/native16.dcm";
  // The read is a closure because it must run after the loop has moved to the tag; the values
  // don't exist yet while the table is built.
  struct Case {
    uint32_t tag;
    const char *hex;
    std::function<std::string()> read;
  };
  TYORLDicom &d = *dc;
  const Case cases[] = {
      {0x00280010, "00280010", [&] { return Joined(&TYORLDicom::GetShortValue, [&](uint32_t k) { return std::to_string(uint16_t(d.ShortValues(k))); }); }},
      {0x00280100, "00280100", [&] { return Joined(&TYORLDicom::GetShortValue, [&](uint32_t k) { return std::to_string(uint16_t(d.ShortValues(k))); }); }},
      {0x00180050, "00180050", [&] { return Joined(&TYORLDicom::GetDoubleValue, [&](uint32_t k) { return Num(d.DoubleValues(k)); }); }},
      {0x00100010, "00100010", [&] { return Joined(&TYORLDicom::GetStringValue, [&](uint32_t k) { return d.StringValues(k); }); }},
      {0x00080090, "00080090", [&] { return Joined(&TYORLDicom::GetStringValue, [&](uint32_t k) { return d.StringValues(k); }); }},
      {0x00080016, "00080016", [&] { return Joined(&TYORLDicom::GetStringValue, [&](uint32_t k) { return d.StringValues(k); }); }},
      {0x00080060, "00080060", [&] { return Joined(&TYORLDicom::GetStringValue, [&](uint32_t k) { return d.StringValues(k); }); }},
      {0x00101010, "00101010", [&] {
         EXPECT_EQ(d.GetAgeValue(0, 1), 1);
         char b[16];
         // Three digits and the unit letter are the DICOM age form, so 13 years must come out as
         // 013Y and not 13Y.
         std::snprintf(b, sizeof b, "%03u%c", d.AgeValues(0)->Number(), d.AgeValues(0)->Reference());
         return std::string(b);
       }},
      {0x00080020, "00080020", [&] {
         EXPECT_EQ(d.GetDateValue(0, 1), 1);
         TValueDate *v = d.DateValues(0);
         char b[16];
         std::snprintf(b, sizeof b, "%04u%02u%02u", v->Year(), v->Month(), v->Day());
         return std::string(b);
       }},
      // the text road gives the values as one text by the VR, as pydicom reads them
      {0x00180050, "00180050", [&] {
         // This read takes no range: it fills the string array itself, so the loop runs to the
         // array's count and not to the element's value count.
         EXPECT_EQ(d.GetConvertValue(), 1);
         std::string s;
         for (uint32_t k = 0; k < d.StringValueCount(); ++k) s += (k ? "\\" : "") + d.StringValues(k);
         return s;
       }},
  };
  for (const Case &c : cases) {
    At(c.tag);
    const std::string text = c.read();
    EXPECT_TRUE(Pydicom(file, c.hex, text)) << c.hex << " read as " << text;
  }
  // a time: 22:30:15.25
  At(0x00080030);
  ASSERT_EQ(dc->GetTimeValue(0, 1), 1);
  EXPECT_EQ(dc->TimeValues(0)->Hours(), 22);
  EXPECT_EQ(dc->TimeValues(0)->Minutes(), 30);
  EXPECT_EQ(dc->TimeValues(0)->Seconds(), 15);
  // a date-time with its offset from UTC
  At(0x0008002A);
  ASSERT_EQ(dc->GetDateTimeValue(0, 1), 1);
  EXPECT_EQ(dc->DateTimeValues(0)->Year(), 2026);
  EXPECT_EQ(dc->DateTimeValues(0)->Seconds(), 15);
  EXPECT_EQ(dc->DateTimeValues(0)->Offset(), 100);
  // an empty IS: no values
  At(0x00200013);
  EXPECT_EQ(dc->ValueCount(), 0);
  // From here failures come back as statuses. A read of one value from an empty element is out of
  // range, -13, while the text conversion answers 0.
  dc->SetEnableMethodErrors(false);
  EXPECT_EQ(dc->GetLongValue(0, 1), -13);
  EXPECT_EQ(dc->GetConvertValue(), 0);
  // raw pixel bytes: the first word of the first frame
  At(0x7FE00010);
  // The count is in bytes, so 2 covers one 16-bit word.
  ASSERT_EQ(dc->GetBinaryValue(2), 1);
  EXPECT_EQ(dc->BinaryValues(0), 0xF0);
  EXPECT_EQ(dc->BinaryValues(1), 0xF0);
}

TEST_F(DicomValues, RangeAndKindEdgeCases) {
  At(0x00280010);  // Rows, US, one value
  // Fills the array with one good value first; the failing calls below must leave exactly this
  // value in place.
  ASSERT_EQ(dc->GetShortValue(0, 1), 1);
  ASSERT_EQ(dc->ShortValueCount(), 1u);
  dc->SetEnableMethodErrors(false);
  // The expected statuses fall into two groups: -13 for a range or count that doesn't fit, 0 for a
  // value type that doesn't fit the element. The wrap-around case matters because 1 + 0xFFFFFFFF
  // is 0 in 32 bits, so a plain sum of start and count would pass a limit check. One US value is
  // two bytes long, hence the failure at three.
  const struct {
    const char *what;
    std::function<int()> call;
    int status;
  } cases[] = {
      {"past the values", [&] { return dc->GetShortValue(1, 1); }, -13},
      {"a count past the end", [&] { return dc->GetShortValue(0, 2); }, -13},
      {"a wrap-around count", [&] { return dc->GetShortValue(1, 0xFFFFFFFF); }, -13},
      {"the wrong kind", [&] { return dc->GetLongValue(0, 1); }, 0},
      {"a string of a US", [&] { return dc->GetStringValue(0, 1); }, 0},
      {"more than the array holds", [&] { return dc->SetShortValue(2); }, -13},
      {"bytes past the length", [&] { return dc->GetBinaryValue(3); }, -13},
      {"no strings to write", [&] { return dc->SetStringValue(0); }, -13},
      {"no texts to convert", [&] { return dc->SetConvertValue(); }, -13},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_EQ(dc->LastError(), c.status) << c.what;
  }
  // the arrays stay as they were after a failed read
  EXPECT_EQ(dc->ShortValueCount(), 1u);
  EXPECT_EQ(dc->ShortValues(0), 12);
  // indexed reads out of range raise even with method errors off
  const struct {
    const char *label;
    std::function<void()> call;
  } raises[] = {
      {"GetShortValues", [&] { dc->ShortValues(1); }},
      {"SetShortValues", [&] { dc->SetShortValues(1, 5); }},
      {"GetAgeValues", [&] {
         // With a count of 0 even index 0 is out of range.
         dc->SetAgeValueCount(0);
         dc->AgeValues(0);
       }},
      {"GetNumber", [&] {
         dc->SetAgeValueCount(2);
         dc->AgeValues(1);
         dc->SetAgeValueCount(2);  // unpositioned again
         // The value object is taken while the count is 2. Changing the count afterwards makes its
         // Number() raise, although index 0 would still exist.
         TValueAge *a = dc->AgeValues(0);
         dc->SetAgeValueCount(1);
         a->Number();
       }},
  };
  for (const auto &r : raises) {
    try {
      r.call();
      ADD_FAILURE() << r.label << ": nothing raised";
    } catch (const EYORLDicomError &e) {
      // The whole message is compared: component name, code, then the accessor's name with the
      // error text. The name is the one given in SetUp.
      EXPECT_EQ(e.Message, "YORLDicom1\nError code: -13\n" + std::string(r.label) + ": " + GetErrorStr(-13));
    }
  }
  // no current element at all
  dc->SetCurrentElement(nullptr);
  EXPECT_EQ(dc->GetShortValue(0, 1), -13);
  EXPECT_EQ(dc->GetConvertValue(), -13);
  EXPECT_EQ(dc->SetShortValue(1), 0);
}

TEST_F(DicomValues, WritesSavedAreReadBackByPydicomAndDcmdump) {
  // the text road on a DS
  At(0x00180050);
  dc->SetStringValueCount(3);
  dc->SetStringValues(0, "1.5");
  dc->SetStringValues(1, "4");
  dc->SetStringValues(2, "3");
  EXPECT_EQ(dc->SetConvertValue(), 1);
  // Reads the converted texts back as numbers before anything is saved, so a conversion fault
  // shows apart from a save fault.
  ASSERT_EQ(dc->GetDoubleValue(0, 3), 1);
  EXPECT_EQ(dc->DoubleValues(1), 4.0);
  // a date moved back one day in place through its value object
  At(0x00080020);
  ASSERT_EQ(dc->GetDateValue(0, 1), 1);
  dc->DateValues(0)->SetDay(18);
  EXPECT_EQ(dc->SetDateValue(1), 1);
  // an age and a name
  At(0x00101010);
  ASSERT_EQ(dc->GetAgeValue(0, 1), 1);
  // Changes the number alone; the unit stays as read, which is why 013Y is expected in the saved
  // file.
  dc->AgeValues(0)->SetNumber(13);
  EXPECT_EQ(dc->SetAgeValue(1), 1);
  At(0x00080090);
  dc->SetStringValueCount(1);
  dc->SetStringValues(0, "Roe^Richard");
  EXPECT_EQ(dc->SetStringValue(1), 1);
  // four shorts into a new element
  ASSERT_EQ(dc->InsertElement(false, 0x00181310, 0, false, 0), 1);
  dc->SetShortValueCount(4);
  for (uint32_t k = 0; k < 4; ++k) dc->SetShortValues(k, static_cast<int16_t>(k + 1));
  EXPECT_EQ(dc->SetShortValue(4), 1);
  const std::string out = g_values + "/written.dcm";
  // Saved under a new name, since the other tests load native16.dcm again.
  ASSERT_EQ(dc->SaveDS(out, 0x25), 1);
  EXPECT_TRUE(Pydicom(out, "00180050", "1.5\\4\\3"));
  EXPECT_TRUE(Pydicom(out, "00080020", "20261218"));
  EXPECT_TRUE(Pydicom(out, "00101010", "013Y"));
  EXPECT_TRUE(Pydicom(out, "00080090", "Roe^Richard"));
  EXPECT_TRUE(Pydicom(out, "00181310", "1\\2\\3\\4"));
  // A second reader, independent of pydicom. It prints the age text in brackets and the US numbers
  // without them.
  const std::string dump = Output("dcmdump -q '" + out + "'");
  EXPECT_NE(dump.find("(0018,1310) US 1\\2\\3\\4"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(0010,1010) AS [013Y]"), std::string::npos) << dump;
}

}  // namespace
