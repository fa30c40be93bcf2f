// A 300-dpi A4 page of real text for the 1-bit benchmarks, set by Ghostscript
// in the run (Times at 10 points, 68 lines of words), optionally turned about
// its centre, with specks of 1x1 to 3x3 and a ragged scanner border added.
// A set bit is black, rows packed most significant bit first, as PBM has it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Gives one test page per combination of angle, specks and border, kept for the life of the
// process. The first request writes a PostScript page, has gs rasterise it, reads the bitmap back
// and draws the noise into its bits. Set only turns pixels on and drops coordinates outside the
// page. One fixed-seed generator feeds words, then specks, then border, so the order of draws is
// part of the result.
struct BenchPage {
    static constexpr int kW = 2480, kH = 3508, kStride = (kW + 7) / 8;
    std::vector<uint8_t> bits;
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < kW && y < kH) bits[size_t(y) * kStride + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
};

inline const BenchPage &BenchTextPage(double degrees, bool specks, bool border) {
    // Map nodes don't move when others are inserted, so a reference returned earlier stays valid
    // after later pages are made.
    static std::map<std::tuple<double, bool, bool>, BenchPage> made;
    auto found = made.find({degrees, specks, border});
    if (found != made.end()) return found->second;
    char dirName[] = "/tmp/yxbenchpageXXXXXX";
    const std::string dir = mkdtemp(dirName) ? dirName : "/tmp";
    std::mt19937 rng(20261218);
    static const char *const kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "image",
                                         "page", "scanner", "printed", "letter", "invoice", "number", "total",
                                         "address", "Yorvex", "document", "received", "of", "and", "to", "in"};
    {
        std::ofstream ps(dir + "/page.ps");
        ps << "%!PS\n<< /PageSize [595.3 841.9] >> setpagedevice\n"
           << "297.6 421 translate " << degrees << " rotate -297.6 -421 translate\n"
           << "/Times-Roman findfont 10 scalefont setfont\n";
        for (int line = 0; line < 68; ++line) {
            // The last baseline is 780 - 67 * 10.6 = 69.8 points, still on the page. The words
            // hold no parentheses or backslashes, which a PostScript string would need escaped.
            ps << "60 " << 780 - line * 10.6 << " moveto (";
            for (int n = 0; n < 14; ++n) ps << kWords[rng() % std::size(kWords)] << ' ';
            ps << ") show\n";
        }
        ps << "showpage\n";
    }
    const std::string cmd = "HOME=" + dir + " TMPDIR=" + dir + " gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pbmraw -r300 -g" +
                            std::to_string(BenchPage::kW) + "x" + std::to_string(BenchPage::kH) + " -sOutputFile=" + dir +
                            "/page.pbm " + dir + "/page.ps";
    BenchPage page;
    page.bits.assign(size_t(BenchPage::kStride) * BenchPage::kH, 0);
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(dir + "/page.pbm", std::ios::binary);
        std::string magic, line;
        int w = 0, h = 0;
        std::getline(in, magic);
        // Ends on the first line that is no comment, the one with the size, leaving the stream at
        // the raster's first byte.
        while (std::getline(in, line) && !line.empty() && line[0] == '#') {} // gs writes a comment
        std::sscanf(line.c_str(), "%d %d", &w, &h);
        // The exact size makes the file's rows kStride = 310 bytes long, so the raster can be read
        // into bits in one go.
        if (magic != "P4" || w != BenchPage::kW || h != BenchPage::kH ||
            !in.read(reinterpret_cast<char *>(page.bits.data()), std::streamsize(page.bits.size()))) {
            std::fprintf(stderr, "bench_page: unexpected output of gs\n");
            std::exit(1);
        }
    } else {
        std::fprintf(stderr, "bench_page: gs failed: %s\n", cmd.c_str());
        std::exit(1);
    }
    std::remove((dir + "/page.ps").c_str());
    std::remove((dir + "/page.pbm").c_str());
    std::remove(dir.c_str());
    if (specks)
        for (int i = 0; i < 6000; ++i) {
            // x runs from 100 to 2379 and y from 100 to 3407, so even a 3x3 speck stays clear of
            // the border.
            const int x = 100 + int(rng() % (BenchPage::kW - 200)), y = 100 + int(rng() % (BenchPage::kH - 200));
            const int n = 1 + i % 3;
            for (int dy = 0; dy < n; ++dy)
                for (int dx = 0; dx < n; ++dx) page.Set(x + dx, y + dy);
        }
    if (border)
        for (int y = 0; y < BenchPage::kH; ++y) {
            // New widths for every row, 40 to 44 pixels left and 28 to 31 right, make the edge
            // ragged.
            const int l = 40 + int(rng() % 5), r = 28 + int(rng() % 4);
            for (int x = 0; x < l; ++x) page.Set(x, y);
            for (int x = BenchPage::kW - r; x < BenchPage::kW; ++x) page.Set(x, y);
        }
    return made.emplace(std::make_tuple(degrees, specks, border), std::move(page)).first->second;
}
