// Our automation runtime against Wine's: the coercions and safe-array cases
// of oracle/oleaut_cases.c, run here and compared line by line with the
// tables Wine answered (data/com-oracle, made by oracle/make-com-tables).
#include <yx/yxcom.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "oracle/oleaut_cases.c"

namespace {

std::vector<std::string> Ours(const char *table) {
    std::vector<std::string> lines;
    oa_run(table, [](const char *line, void *ctx) { static_cast<std::vector<std::string> *>(ctx)->push_back(line); },
           &lines);
    return lines;
}

std::vector<std::string> Wine(const char *table) {
    std::vector<std::string> lines;
    std::ifstream f(std::string(YX_TEST_DATA_DIR) + "/com-oracle/" + table + ".txt");
    for (std::string ln; std::getline(f, ln);)
        if (!ln.empty() && ln[0] != '#') lines.push_back(ln);
    return lines;
}

// Cases where Wine's answer is a fault of its own, with why ours differs.
// A case is named by the start of its line, up to " = ".
struct Known {
    const char *prefix;
    const char *why;
};
const Known kKnown[] = {
    // NaN: Wine answers whatever its C conversion of NaN gives (-1, 255,
    // INT_MAX ...) for integers, a NaN date and a bad-type error for a
    // decimal; an overflow is the sound answer for a value with no number
    {"R8 nan -> I1", "NaN"}, {"R8 nan -> UI1", "NaN"}, {"R8 nan -> I2", "NaN"}, {"R8 nan -> UI2", "NaN"},
    {"R8 nan -> I4", "NaN"}, {"R8 nan -> UI4", "NaN"}, {"R8 nan -> I8", "NaN"}, {"R8 nan -> UI8", "NaN"},
    {"R8 nan -> DATE", "NaN"}, {"R8 nan -> DECIMAL", "NaN"},
    {"R8 nan -> BSTR", "NaN spelt as the system's own formatting spells it, not the C library's NAN"},
    // Wine checks the date range for doubles but not for singles
    {"R4 1e+10 -> DATE", "out of the date range"}, {"R4 3.39999995e+38 -> DATE", "out of the date range"},
    // "M,D" and "M,YYY" take the current year in Wine: not reproducible;
    // "H.MM" as a time is not read here (refused as text that is no date)
    {"BSTR \"1,5\" -> DATE", "depends on the year it runs"}, {"BSTR \"1,234\" -> DATE", "depends on the year"},
    {"BSTR \"1.5\" -> DATE", "H.MM times not read"}, {"BSTR \"2.5\" -> DATE", "H.MM times not read"},
    {"BSTR \"0.5\" -> DATE", "H.MM times not read"},
    // Wine overflows every &H/&O text into currency, which converts into
    // every other numeric type
    {"BSTR \"&H10\" -> CY", "hex text into currency"}, {"BSTR \"&h7FFF\" -> CY", "hex text into currency"},
    {"BSTR \"&HFFFF\" -> CY", "hex text into currency"}, {"BSTR \"&O17\" -> CY", "octal text into currency"},
    {"BSTR \"&HFFFFFFFF\" -> CY", "hex text into currency"}, {"BSTR \"&H80000000\" -> CY", "hex text into currency"},
    {"BSTR \"&O37777777777\" -> CY", "octal text into currency"},
    // ours is the nearest double of the text; Wine's parse loses a bit
    {"BSTR \"9223372036854775807\" -> R8", "nearest double"},
    {"BSTR \"1.23456789012345678\" -> R8", "nearest double"},
    // TRUE is -1 everywhere else in Wine's own table (I2, R8, CY ...)
    {"BOOL -1 -> DECIMAL", "TRUE is -1"},
    // Wine keeps 15 digits here and 16 for 1/3; ours keeps 16 throughout
    {"R8 922337203685477.62 -> DECIMAL", "16 significant digits"},
    // Wine rounds a small fraction of text up to 1 for every integer; 0.007 is 0
    {"BSTR \"0.007\" -> I1", "rounds 0.007 to 1"}, {"BSTR \"0.007\" -> UI1", "rounds 0.007 to 1"},
    {"BSTR \"0.007\" -> I2", "rounds 0.007 to 1"}, {"BSTR \"0.007\" -> UI2", "rounds 0.007 to 1"},
    {"BSTR \"0.007\" -> I4", "rounds 0.007 to 1"}, {"BSTR \"0.007\" -> UI4", "rounds 0.007 to 1"},
    {"BSTR \"0.007\" -> I8", "rounds 0.007 to 1"}, {"BSTR \"0.007\" -> UI8", "rounds 0.007 to 1"},
    {"BSTR \"0.007\" -> DATE", "H.MM times not read"},
};

void Compare(const char *table) {
    const std::vector<std::string> ours = Ours(table), wine = Wine(table);
    ASSERT_FALSE(wine.empty()) << "com-oracle/" << table << ".txt";
    ASSERT_EQ(ours.size(), wine.size());
    int differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == wine[i]) continue;
        const std::string head = wine[i].substr(0, wine[i].find(" = "));
        bool known = false;
        for (const Known &k : kKnown) known = known || head == k.prefix;
        if (!known && ++differ <= 100) ADD_FAILURE() << "ours: " << ours[i] << "\nwine: " << wine[i];
    }
    EXPECT_EQ(differ, 0);
}

TEST(ComOracle, CoercionsAnswerAsWine) { Compare("variant"); }
TEST(ComOracle, SafeArraysAnswerAsWine) { Compare("safearray"); }

} // namespace
