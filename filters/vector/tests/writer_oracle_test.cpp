// Our vector saves as other programs see them: hp2xx draws the arcs of our
// HP-GL, LibreOffice shows our CGM and metafiles of a DXF drawing on a white
// ground with the content filling the picture.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"
#include "vobj_read.h"

#include <yx/yxplugin.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace writer_oracle_test {

using namespace flttest;
using vt::P;

namespace {

// A binary PBM or PPM read into gray levels (0 black .. 255 white).
struct Gray {
    int w = 0, h = 0;
    std::vector<uint8_t> v;
};
Gray ReadPnm(const std::string &file) {
    Gray g;
    const std::vector<uint8_t> b = ReadFile(file);
    if (b.size() < 3 || b[0] != 'P') return g;
    const int kind = b[1] - '0';
    size_t at = 2;
    auto number = [&]() {
        while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
            if (b[at] == '#')
                while (at < b.size() && b[at] != '\n') ++at;
            else ++at;
        }
        int n = 0;
        while (at < b.size() && std::isdigit(b[at])) n = n * 10 + (b[at++] - '0');
        return n;
    };
    g.w = number();
    g.h = number();
    if (kind == 6) number();
    ++at;
    g.v.resize(static_cast<size_t>(g.w) * g.h);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            uint8_t level = 255;
            if (kind == 4) {
                const size_t i = at + static_cast<size_t>(y) * ((g.w + 7) / 8) + x / 8;
                if (i < b.size() && (b[i] >> (7 - x % 8) & 1)) level = 0;
            } else if (kind == 6) {
                const size_t i = at + 3 * (static_cast<size_t>(y) * g.w + x);
                if (i + 2 < b.size()) level = static_cast<uint8_t>((b[i] * 30 + b[i + 1] * 59 + b[i + 2] * 11) / 100);
            }
            g.v[static_cast<size_t>(y) * g.w + x] = level;
        }
    return g;
}

struct Ink {
    long dark = 0, total = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Ink InkOf(const Gray &g, int below = 160) {
    Ink k;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            ++k.total;
            if (g.v[static_cast<size_t>(y) * g.w + x] >= below) continue;
            ++k.dark;
            k.x0 = std::min(k.x0, x), k.y0 = std::min(k.y0, y);
            k.x1 = std::max(k.x1, x), k.y1 = std::max(k.y1, y);
        }
    return k;
}

} // namespace

// Arcs are written with the pen down: hp2xx draws them, and so do we.
TEST(WriterOracles, Hp2xxDrawsTheArcsOfOurHpgl) {
    const std::string dir = TempDir("pltarcs");
    vt::Drawing d;
    vt::ActiveLayer(&d);
    ASSERT_EQ(AddArc(&d, VECTOR_ARC, P(50, 50), 40, 0, 180, vt::Pen()), YX_OK);
    ASSERT_EQ(AddArc(&d, VECTOR_ARC, P(50, 50), 20, 90, -270, vt::Pen()), YX_OK); // clockwise
    const std::string plt = dir + "/arcs.plt";
    ASSERT_EQ(Y_VecSaveFile(plt.c_str(), &d, FILE_PLT, nullptr), YX_OK);
    Sh("cd '" + dir + "' && hp2xx -q -m pbm -d 100 -f arcs.pbm arcs.plt > /dev/null 2>&1");
    const Ink k = InkOf(ReadPnm(dir + "/arcs.pbm"));
    ASSERT_GT(k.total, 0);
    // a file of nothing but arcs: all the ink is theirs
    EXPECT_GT(k.dark, 500);
    vt::Drawing back;
    ASSERT_EQ(Y_VecLoadFile(plt.c_str(), &back, nullptr, nullptr), YX_OK);
    int arcs = 0;
    for (const auto &o : vobj::ReadAll(&back)) arcs += o.type == VECTOR_ARC;
    EXPECT_EQ(arcs, 2);
}

// A DXF drawing (with its colour index palette) saved as CGM, WMF and EMF:
// LibreOffice shows each on a white ground (the drawing's background as a
// colour, not a palette index), with the content across the picture.
TEST(WriterOracles, LibreOfficeShowsOurCgmAndMetafilesOfADxf) {
    const std::string dir = TempDir("looracle");
    const std::string src = std::string(YX_SOURCE_DIR) + "/filters/vector/dxf/tests/data/fuzz-dxf/ezdxf_r12.dxf";
    vt::Drawing d;
    ASSERT_EQ(Y_VecLoadFile(src.c_str(), &d, nullptr, nullptr), YX_OK);
    Y_VecSetBackgroundColor(&d, 0xFFFFFF);
    const struct {
        const char *name;
        int format;
    } outs[] = {{"d.cgm", FILE_CGM}, {"d.wmf", FILE_WMF}, {"d.emf", FILE_EMF}};
    for (const auto &o : outs)
        ASSERT_EQ(Y_VecSaveFile((dir + "/" + o.name).c_str(), &d, o.format, nullptr), YX_OK) << o.name;
    // the enhanced metafile's bounds hold the picture
    const std::vector<uint8_t> emf = ReadFile(dir + "/d.emf");
    ASSERT_GE(emf.size(), 24u);
    int32_t bounds[4];
    std::memcpy(bounds, emf.data() + 8, sizeof bounds);
    EXPECT_GT(bounds[2], bounds[0]);
    EXPECT_GT(bounds[3], bounds[1]);
    // one conversion a file, each to its own folder, so the outputs do not share a name
    for (const auto &o : outs) {
        SCOPED_TRACE(o.name);
        const std::string sub = dir + "/out-" + std::string(o.name).substr(2);
        Sh("mkdir -p '" + sub + "' && cd '" + dir + "' && soffice --headless --convert-to png --outdir '" + sub +
           "' " + o.name + " > /dev/null 2>&1 && pngtopnm '" +
           sub + "/d.png' > '" + sub + "/d.ppm' 2>/dev/null");
        const Gray g = ReadPnm(sub + "/d.ppm");
        ASSERT_GT(g.w, 0);
        const Ink k = InkOf(g);
        EXPECT_LT(k.dark, k.total / 4) << "a dark ground";
        EXPECT_GT(k.dark, 0) << "no content";
        // the content spans the picture on its longer side (LibreOffice gives
        // a Windows metafile without a placeable header a margin: 0.66)
        EXPECT_GT(std::max(static_cast<double>(k.x1 - k.x0) / g.w, static_cast<double>(k.y1 - k.y0) / g.h), 0.6);
    }
}

// Every seed drawing saved as DXF passes ezdxf's audit, and as HP-GL is
// drawn by hp2xx.
TEST(WriterOracles, EzdxfAuditsAndHp2xxDrawsOurSavesOfTheSeeds) {
    const std::string dir = TempDir("seedoracles");
    std::string dxfs;
    int n = 0;
    for (const std::string &f : VectorSeeds()) {
        vt::Drawing d;
        if (Y_VecLoadFile(f.c_str(), &d, nullptr, nullptr) != YX_OK) continue;
        const std::string base = dir + "/s" + std::to_string(n++);
        SCOPED_TRACE(f);
        ASSERT_EQ(Y_VecSaveFile((base + ".dxf").c_str(), &d, FILE_DXF, nullptr), YX_OK);
        dxfs += " '" + base + ".dxf'";
        ASSERT_EQ(Y_VecSaveFile((base + ".plt").c_str(), &d, FILE_PLT, nullptr), YX_OK);
        if (vt::Objects(&d).empty()) continue;
        Sh("cd '" + dir + "' && hp2xx -q -m pbm -d 75 -f '" + base + ".pbm' '" + base + ".plt' > /dev/null 2>&1");
        EXPECT_GT(InkOf(ReadPnm(base + ".pbm")).dark, 0);
    }
    EXPECT_GE(n, 15);
    const std::string audit = Output("/usr/bin/python3 -c \"import ezdxf, sys\n"
                                     "for f in sys.argv[1:]:\n"
                                     "  d = ezdxf.readfile(f)\n"
                                     "  print(f.split('/')[-1], len(d.audit().errors))\" " + dxfs);
    int files = 0;
    std::istringstream in(audit);
    std::string name;
    int errors;
    while (in >> name >> errors) {
        ++files;
        EXPECT_EQ(errors, 0) << name;
    }
    EXPECT_EQ(files, n);
}

} // namespace writer_oracle_test
