// Whole files against pydicom: pydicom's test files, the gdcm and dicom3tools
// examples, dcmtk's worklists (dump2dcm) and dcmconv's rewrites of them in
// every encoding. One python run gathers and dumps them all; each file is
// then loaded here and its tree (tags, VRs, lengths, nesting, item counts)
// and values compared with pydicom's reading.
#include "dicom_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace dictest;

// One element in the flat, depth-first list form that both sides are brought into. Walk fills only
// depth, tag, VR, length and children. Mode, dictVR and value come from the python dump alone.
struct Line {
    int depth = 0;
    uint32_t tag = 0;
    std::string vr;
    long long length = -1; // -1: a node
    // Direct children only, not everything below.
    int children = 0;
    // Compare accepts a VR taken from the dictionary only where this is 'i'.
    char mode = 'e';
    // May list several choices in one word, such as "USorSS", and is "-" when there is none.
    std::string dictVR;
    std::string value;
};

// One file of the dump. Where ok is false its lines are not compared, but the load status is still
// checked.
struct FileDump {
    std::string path;
    bool ok = false;
    std::vector<Line> lines;
};

class DicomOracle : public ::testing::Test {
protected:
    // Shared by all tests of the suite, since the python run is too large to repeat for each. They
    // are pointers so that the folder is removed at the end of the suite, not at program exit.
    static TempDir *dir;
    static std::vector<FileDump> *files;
    static void SetUpTestSuite() {
        dir = new TempDir;
        files = new std::vector<FileDump>;
        std::string cmd = "/usr/bin/python3 " YX_SOURCE_DIR "/dicom/tests/pydicom_dump.py " + dir->path;
        // Leaves the list empty but not null. The tests then fail on their own size checks.
        if (std::system(cmd.c_str()) != 0) return;
        std::ifstream in(dir->File("dump.txt"));
        std::string s;
        // Reads a line format: "F path status" opens a file, and each "E" line after it adds one
        // element to the file opened last. An "E" before any "F" is ignored.
        while (std::getline(in, s)) {
            std::istringstream ls(s);
            std::string kind;
            ls >> kind;
            if (kind == "F") {
                FileDump f;
                std::string status;
                // Reading with >> stops at white space, so a path in the dump must not contain
                // any.
                ls >> f.path >> status;
                f.ok = status == "ok";
                files->push_back(f);
            } else if (kind == "E" && !files->empty()) {
                Line l;
                std::string tag, len;
                ls >> l.depth >> tag >> l.vr >> len >> l.children >> l.mode >> l.dictVR;
                // The value is the rest of the line and may contain spaces. Only the one space
                // that separates it from dictVR is taken off.
                std::getline(ls, l.value);
                if (!l.value.empty() && l.value[0] == ' ') l.value.erase(0, 1);
                l.tag = static_cast<uint32_t>(std::stoul(tag, nullptr, 16));
                // "-" marks a node, a sequence or item whose length is not compared, and becomes
                // -1.
                l.length = len == "-" ? -1 : std::stoll(len);
                files->back().lines.push_back(l);
            }
        }
    }
    static void TearDownTestSuite() {
        delete files;
        delete dir;
    }
};
TempDir *DicomOracle::dir = nullptr;
std::vector<FileDump> *DicomOracle::files = nullptr;

std::string Trimmed(const char *p) {
    std::string s = p;
    // The explicit length 2 keeps the NUL in the set of characters; without it the set would end
    // after the space. A text of spaces only finds no last character and is erased whole.
    size_t b = s.find_last_not_of(std::string(" \0", 2));
    s.erase(b == std::string::npos ? 0 : b + 1);
    size_t a = s.find_first_not_of(' ');
    return s.erase(0, a == std::string::npos ? s.size() : a);
}

// Drops trailing zeros, so 500000 and 5 both give 5 however many digits a side writes. The test
// for 0 is needed, since 0 % 10 is 0 and the loop would never end.
uint32_t NormFraction(uint32_t f) {
    while (f && f % 10 == 0) f /= 10;
    return f;
}

bool IsText(const std::string &vr) {
    static const char *k[] = {"AE", "CS", "LO", "LT", "PN", "SH", "ST", "UI", "UT", "UC", "UR"};
    for (const char *x : k)
        if (vr == x) return true;
    return false;
}

// Our value in pydicom's normal form (see pydicom_dump.py).
std::string OurValue(YDicomDS &ds, DICOMELEMENT *e) {
    const std::string vr = VRText(e->nVR);
    // Comes before the branches by VR, so that none of them has to deal with an element without a
    // value.
    if (e->nLength == 0) return "<empty>";
    const uint32_t n = ds.GetCountValue(e);
    std::string out;
    char b[128];
    auto sep = [&](uint32_t i) {
        if (i) out += '\\';
    };
    if (IsText(vr)) {
        // The comma runs sep first, which puts a backslash before every value but the first.
        for (uint32_t i = 0; i < n; ++i) sep(i), out += Trimmed(ds.GetStringValue(e, i, 1));
        // Long texts are compared by checksum to keep the dump small. It is taken before control
        // characters are replaced, so the script has to do it in the same order.
        if (out.size() > 300) return "crc:" + CrcText(out.data(), out.size());
        // The dump holds one element per line, so a line break inside a value has to become a
        // plain character.
        for (char &c : out)
            if (static_cast<unsigned char>(c) < ' ') c = '^';
        return out;
    }
    if (vr == "DA") {
        for (uint32_t i = 0; i < n; ++i) {
            VALUEDATE *d = ds.GetDateValue(e, i, 1);
            // Numbers are written without leading zeros: 1 January 2024 is "2024-1-1".
            std::snprintf(b, sizeof b, "%d-%d-%d", d->nYear, d->nMonth, d->nDay);
            sep(i), out += b;
        }
        return out;
    }
    if (vr == "TM") {
        for (uint32_t i = 0; i < n; ++i) {
            VALUETIME *t = ds.GetTimeValue(e, i, 1);
            std::snprintf(b, sizeof b, "%d:%d:%d.%u", t->nHours, t->nMinutes, t->nSeconds, NormFraction(t->nFractions));
            sep(i), out += b;
        }
        return out;
    }
    if (vr == "DT") {
        for (uint32_t i = 0; i < n; ++i) {
            VALUEDATETIME *t = ds.GetDateTimeValue(e, i, 1);
            std::snprintf(b, sizeof b, "%d-%d-%d %d:%d:%d.%u %d", t->nYear, t->nMonth, t->nDay, t->nHours, t->nMinutes,
                          t->nSeconds, NormFraction(t->nFractions), t->nOffset);
            sep(i), out += b;
        }
        return out;
    }
    if (vr == "AS") {
        for (uint32_t i = 0; i < n; ++i) {
            VALUEAGE *a = ds.GetAgeValue(e, i, 1);
            // A unit of 0 printed with %c would end the text early. It becomes a space, which is
            // taken off again at the end.
            std::snprintf(b, sizeof b, "%d%c", a->nNumber, a->nUnit ? a->nUnit : ' ');
            sep(i), out += b;
        }
        if (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    if (vr == "IS") {
        // The value arrives as an unsigned number. The cast restores the sign, so 0xFFFFFFFF
        // prints as -1.
        for (uint32_t i = 0; i < n; ++i) sep(i), out += std::to_string(static_cast<int32_t>(*ds.GetLongValue(e, i, 1)));
        return out;
    }
    if (vr == "AT") {
        for (uint32_t i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%08x", *ds.GetLongValue(e, i, 1));
            sep(i), out += b;
        }
        return out;
    }
    if (vr == "DS") {
        for (uint32_t i = 0; i < n; ++i) {
            // 17 significant digits are enough to get exactly the same double back, which SameDS
            // relies on.
            std::snprintf(b, sizeof b, "%.17g", *ds.GetDoubleValue(e, i, 1));
            sep(i), out += b;
        }
        return out;
    }
    // Every VR without a branch above ends here and is compared as raw bytes.
    std::vector<uint8_t> bytes(e->nLength);
    // Compare looks for this exact word to recognise values cut off by the end of the file.
    if (!ds.GetBinaryValue(e, bytes.data(), e->nLength)) return "unreadable";
    uint32_t unit = YDicomDS::GetSizeVR(e->nVR);
    // Leaves out an incomplete last unit: 7 bytes of a 2-byte VR give 7 / 2 * 2 = 6.
    return CrcText(bytes.data(), bytes.size() / unit * unit);
}

// Compares decimal strings as numbers, value by value, so "1.5\2" equals "1.50\2.0". Both sides
// advance together, and a different number of values is a difference.
bool SameDS(const std::string &ours, const std::string &theirs) {
    std::istringstream a(ours), b(theirs);
    std::string x, y;
    for (;;) {
        bool ga = static_cast<bool>(std::getline(a, x, '\\')), gb = static_cast<bool>(std::getline(b, y, '\\'));
        if (ga != gb) return false;
        if (!ga) return true;
        if (std::strtod(x.c_str(), nullptr) != std::strtod(y.c_str(), nullptr)) return false;
    }
}

// The mask drops the low byte of the group, so every repeating group matches: (6002,3000) becomes
// 0x60003000, overlay data. The others are pixel data, curve data and audio samples.
bool IsPixelLike(uint32_t tag) {
    return tag == 0x7FE00010 || (tag & 0xFF00FFFF) == 0x60003000 || (tag & 0xFF00FFFF) == 0x50003000 ||
           (tag & 0xFF00FFFF) == 0x5000200C;
}

// An odd group with an element from 0010 to 00FF: (0009,0010) is a creator, (0009,1001) is not.
bool IsPrivateCreator(uint32_t tag) {
    return ((tag >> 16) & 1) && (tag & 0xFFFF) >= 0x10 && (tag & 0xFFFF) <= 0xFF;
}

// Turns "USorSS" into "US SS" and looks for our VR among the words. Each round removes one "or",
// so the loop ends.
bool VRAllowed(const std::string &dictVR, const std::string &ours) {
    std::string d = dictVR;
    for (size_t p; (p = d.find("or")) != std::string::npos;) d.replace(p, 2, " ");
    std::istringstream s(d);
    std::string v;
    while (s >> v)
        if (v == ours) return true;
    return false;
}

struct Ours {
    std::vector<Line> lines;
};

Ours Walk(YDicomDS &ds) {
    Ours o;
    // The walk goes down into sequences and items. Compare repeats it with the same arguments, so
    // that its element i belongs to line i.
    for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1)) {
        Line l;
        l.depth = static_cast<int>(ds.GetLevelElement(e));
        l.tag = e->nTag;
        l.vr = VRText(e->nVR);
        l.length = e->nLength == ELEMENT_LENGTH_MAX ? -1LL : static_cast<long long>(e->nLength);
        // Here the second argument is 1, which keeps the count on one level. With 0 it would also
        // count everything nested below.
        for (DICOMELEMENT *c = ds.GetChildElement(e, 1); c; c = ds.GetNextElement(c, 1, 1)) ++l.children;
        o.lines.push_back(l);
    }
    return o;
}

// Compares one file; answers the differences not explained by the engine's rules.
std::vector<std::string> Compare(YDicomDS &ds, const FileDump &f, int &valuesCompared) {
    std::vector<std::string> bad;
    Ours ours = Walk(ds);
    std::vector<DICOMELEMENT *> elems;
    for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1)) elems.push_back(e);
    size_t i = 0, j = 0;
    // Moves past line k and everything deeper that follows it, that is the whole subtree.
    auto skipTheirs = [&](size_t &k) {
        int d = f.lines[k].depth;
        ++k;
        while (k < f.lines.size() && f.lines[k].depth > d) ++k;
    };
    // Five differences are enough to show what is wrong with a file.
    while (i < ours.lines.size() && j < f.lines.size() && bad.size() < 5) {
        const Line &a = ours.lines[i];
        const Line &p = f.lines[j];
        char whereBuf[64];
        std::snprintf(whereBuf, sizeof whereBuf, "(%04X,%04X) depth %d: ", a.tag >> 16, a.tag & 0xFFFF, a.depth);
        const std::string where = whereBuf;
        // Once tag or depth differ the lists no longer describe the same element, and each later
        // line would only repeat the error.
        if (a.tag != p.tag || a.depth != p.depth) {
            char t[64];
            std::snprintf(t, sizeof t, "pydicom has (%04X,%04X) depth %d", p.tag >> 16, p.tag & 0xFFFF, p.depth);
            bad.push_back(where + std::string(t));
            break;
        }
        bool vrSame = a.vr == p.vr;
        bool explained = false;
        // US or SS follows Pixel Representation, private creators are LO and
        // encapsulated pixel data OB: these must match exactly
        const bool exact = p.dictVR == "USorSS" || IsPrivateCreator(a.tag) || (a.tag == 0x7FE00010 && a.length < 0);
        // The order matters: the exact cases come first, so none of the excuses after them can
        // cover a wrong VR there.
        if (!vrSame) {
            if (exact) explained = false;
            else if (p.vr == "--" || IsPixelLike(a.tag)) explained = true; // items; the OB/OW rule
            else if (p.mode == 'i' && (VRAllowed(p.dictVR, a.vr) || a.vr == "UN")) explained = true;
            else if (p.mode == 'i' && ((a.tag >> 16) & 1)) explained = true; // the vendor rows of the tag dictionary
            else if (p.vr == "UN" && a.vr == "SQ") explained = true; // undefined-length UN read as a sequence
            else if (p.mode == 'e' && a.vr == "UN" && p.dictVR != "-") explained = false;
            if (!explained) bad.push_back(where + ("VR " + a.vr + " vs " + p.vr));
        }
        // an UN value that pydicom parses as the sequence its dictionaries name
        if (a.vr == "UN" && a.length >= 0 && p.length < 0) {
            // Our side has one line for the value, theirs a whole subtree, so one step here
            // matches a skip there.
            ++i;
            skipTheirs(j);
            continue;
        }
        if ((a.length < 0) != (p.length < 0)) {
            bad.push_back(where + std::string("node vs leaf"));
            break;
        }
        if (a.length >= 0 && a.length != p.length) bad.push_back(where + "length " + std::to_string(a.length) + " vs " + std::to_string(p.length));
        if (a.children != p.children) {
            bad.push_back(where + "children " + std::to_string(a.children) + " vs " + std::to_string(p.children));
            break;
        }
        // Values are compared only where both sides read them with the same VR, or for items, and
        // where the dump has a value to offer.
        if (a.length >= 0 && (vrSame || p.vr == "--") && p.value != "?" && !p.value.empty() && p.value != "-") {
            std::string v = OurValue(ds, elems[i]);
            DICOMELEMENT *e = elems[i];
            // The sum is done in 64 bits, so a large position plus a large length cannot wrap
            // round and seem to lie inside the file.
            if (v == "unreadable" && e->pValueFile &&
                uint64_t(e->nValuePosition) + e->nLength > e->pValueFile->GetSize()) {
                ++i, ++j; // a value cut by the end of the file is not read
                continue;
            }
            // Decimal strings may differ in spelling, so they are compared as numbers. All other
            // values must match as text.
            bool same = (a.vr == "DS") ? SameDS(v, p.value) : v == p.value;
            ++valuesCompared;
            if (!same) bad.push_back(where + "value '" + v.substr(0, 120) + "' vs '" + p.value.substr(0, 120) + "'");
        }
        ++i, ++j;
    }
    // Checks for leftover lines only when nothing was found, as an early end leaves lines over
    // anyway.
    if (bad.empty() && (i != ours.lines.size() || j != f.lines.size()))
        bad.push_back("element counts " + std::to_string(ours.lines.size()) + " vs " + std::to_string(f.lines.size()));
    return bad;
}

bool EndsWith(const std::string &s, const std::string &t) {
    // The size test comes first, since the unsigned subtraction would wrap for a text shorter than
    // the ending.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Files the engine refuses, and why.
uint16_t ExpectedStatus(const std::string &path) {
    std::vector<uint8_t> head = ReadBytes(path);
    // The meta header with the transfer syntax stands near the start. The minimum keeps a shorter
    // file from being filled up with zeros.
    head.resize(std::min<size_t>(head.size(), 512));
    const std::string text(head.begin(), head.end());
    if (text.find("1.2.840.10008.1.2.1.99") != std::string::npos) return DICOM_ERROR_FORMAT; // deflated
    if (EndsWith(path, "_mF_image_dfl.dcm")) return DICOM_ERROR_FORMAT; // deflated, no meta header to say so
    static const char *kRefused[] = {
        "rtplan_truncated.dcm",      // cut in the middle, no pixel data to rescue
        "no_meta.dcm",               // shifted by a byte: no encoding reads it
        "SC_rgb_jpeg.dcm",           // a VR of two spaces, then an odd length
        "meta_missing_tsyntax.dcm",  // odd value lengths
        "nested_priv_SQ.dcm",        // odd value lengths
        "README",                    // not DICOM
    };
    for (const char *k : kRefused)
        if (EndsWith(path, std::string("/") + k)) return DICOM_ERROR_FORMAT;
    // The names are matched with a slash in front, so the whole file name has to agree and not
    // just its end.
    return DICOM_SUCCESS;
}

TEST_F(DicomOracle, TreesAndValuesEqualPydicom) {
    // A run that gathered only a few files would otherwise pass with little compared.
    ASSERT_TRUE(files && files->size() > 500) << "pydicom_dump.py failed (python3-pydicom, dcmtk, libgdcm-tools, dicom3tools)";
    int compared = 0, values = 0, failing = 0;
    for (const FileDump &f : *files) {
        YDicomDS ds;
        uint16_t r = ds.LoadDS(f.path.c_str(), 0);
        const uint16_t want = ExpectedStatus(f.path);
        // Checked for every file, also those pydicom could not read. The comparison after it needs
        // both sides to have succeeded.
        EXPECT_EQ(r, want) << f.path;
        if (r != DICOM_SUCCESS || !f.ok) continue;
        // a bare data set pydicom takes for big endian (dcmdump reads it as we do)
        if (EndsWith(f.path, "_mF_UN_sequence.dcm")) continue;
        ++compared;
        // Each file with differences gives one failure that lists them, and the loop goes on, so
        // one run shows all the files concerned.
        std::vector<std::string> bad = Compare(ds, f, values);
        if (!bad.empty()) {
            ++failing;
            std::string msg;
            for (auto &b : bad) msg += "\n  " + b;
            ADD_FAILURE() << f.path << msg;
        }
    }
    RecordProperty("files", compared);
    RecordProperty("values", values);
    EXPECT_EQ(failing, 0);
}

// Cut copies of real files: every cut gives a clear status (the rescue rule
// or a format error), and whatever loads can be walked and read.
TEST_F(DicomOracle, CutFilesGiveAClearStatus) {
    ASSERT_TRUE(files && !files->empty());
    int cuts = 0, rescued = 0;
    for (const FileDump &f : *files) {
        if (f.path.find("/test_files/") == std::string::npos) continue;
        std::vector<uint8_t> whole = ReadBytes(f.path);
        // Very small files leave nothing useful to cut, and very large ones would make seven loads
        // each too slow.
        if (whole.size() < 200 || whole.size() > 400000) continue;
        for (int k = 1; k < 8; ++k) {
            // Keeps k eighths of the file: 1000 bytes give cuts of 125, 250 and so on up to 875.
            std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(whole.size() * k / 8));
            ASSERT_TRUE(WriteBytes(dir->File("cut.dcm"), part));
            // Declared inside the loop, so the data set of one cut is gone before the next cut
            // overwrites the same file. Values can still be tied to their file after loading.
            YDicomDS ds;
            const uint16_t r = ds.LoadDS(dir->File("cut.dcm").c_str(), 0);
            ++cuts;
            ASSERT_TRUE(r == DICOM_SUCCESS || r == DICOM_ERROR_FORMAT) << f.path << " cut at " << part.size() << ": " << r;
            if (r != DICOM_SUCCESS) continue;
            ++rescued;
            std::vector<char> text;
            for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1)) {
                // With a null buffer the call only answers the size needed. The second call must
                // then write exactly that many, so the two passes have to agree. Values of 4096
                // bytes or more are left out.
                uint32_t n = e->nLength < 4096 ? ds.GetConvertValue(e, nullptr) : 0;
                text.assign(n + 1, 0);
                if (n) EXPECT_EQ(ds.GetConvertValue(e, text.data()), n);
            }
        }
    }
    RecordProperty("cuts", cuts);
    RecordProperty("rescued", rescued);
    // Guards against a path filter that matches nothing. At least one rescued file shows that the
    // walk above really ran.
    EXPECT_GT(cuts, 200);
    EXPECT_GT(rescued, 0);
}

} // namespace
