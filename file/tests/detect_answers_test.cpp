// Detection's answers over every fixture folder of the tree and over files
// the outside tools write, against a committed table: which plug-in took a
// file (format, size, depth) or what refused it must not change when the
// engine changes how it picks plug-ins. YX_WRITE_DETECT_ANSWERS=1 writes the
// table anew (after a deliberate change of answers).
#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = YX_SOURCE_DIR;
const fs::path kTable = kRoot / "file/tests/data/detect_answers.txt";

std::string Answer(const fs::path &file) {
    struct_file_information fi{};
    const int st = Y_FileInfo(file.c_str(), &fi, 0, nullptr);
    std::ostringstream s;
    s << st;
    if (st == YX_OK) s << " format " << fi.Format << " " << fi.Width << "x" << fi.Height << "x" << fi.BitsPerPixel;
    return s.str();
}

// Files the tools write (input: a small colour and a small 1-bit picture),
// and a few made here that no plug-in may take.
struct Made {
    const char *name;
    const char *command;
};
const Made kMade[] = {
    {"a.bmp", "ppmtobmp in.ppm > a.bmp"},
    {"a.ico", "ppmtowinicon in.ppm > a.ico"},
    {"a.tif", "pnmtotiff in.ppm > a.tif"},
    {"a.pcx", "ppmtopcx in.ppm > a.pcx"},
    {"a.sgi", "pnmtosgi in.ppm > a.sgi"},
    {"a.xwd", "pnmtoxwd in.ppm > a.xwd"},
    {"a.tga", "pamtotga in.ppm > a.tga"},
    {"a.ras", "pnmtorast in.ppm > a.ras"},
    {"a.jpg", "cjpeg in.ppm > a.jpg"},
    {"a.gif", "ppmtogif in.ppm > a.gif"},
    {"a.png", "pnmtopng in.ppm > a.png"},
    {"a.xpm", "ppmtoxpm in.ppm > a.xpm"},
    {"a.pict", "ppmtopict in.ppm > a.pict"},
    {"a.ppm", "cp in.ppm a.ppm"},
    {"a.pgm", "ppmtopgm in.ppm > a.pgm"},
    {"plain.ppm", "pnmtoplainpnm in.ppm > plain.ppm"},
    {"a.pbm", "cp in.pbm a.pbm"},
    {"a.xbm", "pbmtoxbm in.pbm > a.xbm"},
    {"a.img", "pbmtogem in.pbm > a.img"},
    {"a.mac", "pbmtomacp in.pbm > a.mac"},
    {"a.jbg", "pbmtojbg in.pbm a.jbg"},
    {"a.g3", "pbmtog3 in.pbm > a.g3"},
    {"a.psd", "convert in.ppm a.psd"},
    {"a.dcx", "convert in.ppm a.dcx"},
    {"a.pcd", "true > a.pcd"},
    {"text.txt", "printf 'plain words, no picture at all\\n' > text.txt"},
    {"a.rtf", "printf '{\\\\rtf1\\\\ansi hello}\\n' > a.rtf"},
    {"a.htm", "printf '<html><body>hi</body></html>\\n' > a.htm"},
    {"zeros.bin", "head -c 4096 /dev/zero > zeros.bin"},
    {"short.bin", "printf 'GIF89' > short.bin"},
};

void WriteInputs(const fs::path &d) {
    std::ofstream ppm(d / "in.ppm", std::ios::binary);
    ppm << "P6\n16 16\n255\n";
    for (int i = 0; i < 16 * 16; ++i) {
        ppm.put(static_cast<char>(i));
        ppm.put(static_cast<char>(i * 3));
        ppm.put(static_cast<char>(255 - i));
    }
    std::ofstream pbm(d / "in.pbm", std::ios::binary);
    pbm << "P4\n16 16\n";
    for (int i = 0; i < 32; ++i) pbm.put(static_cast<char>(i % 3 ? 0xA5 : 0x0F));
    std::mt19937 rng(3);
    for (int k = 0; k < 8; ++k) {
        std::ofstream r(d / ("random" + std::to_string(k) + ".bin"), std::ios::binary);
        const int n = 1 + static_cast<int>(rng() % 5000);
        for (int i = 0; i < n; ++i) r.put(static_cast<char>(rng()));
    }
}

TEST(DetectAnswers, SameAsCommitted) {
    std::map<std::string, std::string> now;
    // every fixture folder of the tree
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path &p = it->path();
        const std::string rel = fs::relative(p, kRoot).string();
        if (it->is_directory() && (p.filename().string()[0] == '.' || rel.rfind("build", 0) == 0)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || rel.find("/tests/data/") == std::string::npos) continue;
        now[rel] = Answer(p);
    }
    // and the tools' files
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/yx_detect_answers_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path d = tmpl;
    WriteInputs(d);
    for (const Made &m : kMade) {
        const std::string cmd = "cd '" + d.string() + "' && " + m.command + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "tool failed or missing: " << m.command;
        now[std::string("made/") + m.name] = Answer(d / m.name);
    }
    for (int k = 0; k < 8; ++k) now["made/random" + std::to_string(k) + ".bin"] = Answer(d / ("random" + std::to_string(k) + ".bin"));
    fs::remove_all(d);

    if (std::getenv("YX_WRITE_DETECT_ANSWERS")) {
        std::ofstream out(kTable);
        for (const auto &[k, v] : now) out << k << "\t" << v << "\n";
        GTEST_SKIP() << "table written: " << kTable;
    }
    std::map<std::string, std::string> was;
    std::ifstream in(kTable);
    ASSERT_TRUE(in) << "missing " << kTable;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) was[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // fixtures added or removed since the table was written are not judged
    for (const auto &[k, v] : was) {
        auto it = now.find(k);
        if (it != now.end()) EXPECT_EQ(it->second, v) << k;
    }
}

} // namespace
