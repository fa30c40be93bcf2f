// yxconvert as a person runs it: one table of command lines, each with the
// exit status, what stderr and stdout must say, and the output's pixels as
// an outside reader (netpbm, libtiff, djpeg, ffmpeg, ImageMagick, exiftool)
// sees them.
#include "command_line_util.h"

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace cltest;

void Make(const std::string &cmd) {
    int rc = 0;
    const std::string out = Sh("(" + cmd + ") 2>&1", &rc);
    ASSERT_EQ(rc, 0) << cmd << "\n" << out;
}

// Every image of a PNM stream (P5 or P6, as netpbm and the other readers
// write them), samples in order.
struct Pnm {
    int w = 0, h = 0, channels = 0;
    unsigned maxval = 0;
    std::vector<unsigned> v;
};
std::vector<Pnm> ParsePnm(const std::string &b) {
    std::vector<Pnm> all;
    size_t i = 0;
    auto num = [&]() -> long {
        while (i < b.size() && (std::isspace(static_cast<unsigned char>(b[i])) || b[i] == '#')) {
            if (b[i] == '#')
                while (i < b.size() && b[i] != '\n') ++i;
            else
                ++i;
        }
        long v = 0;
        while (i < b.size() && std::isdigit(static_cast<unsigned char>(b[i]))) v = v * 10 + (b[i++] - '0');
        return v;
    };
    while (i + 2 <= b.size() && b[i] == 'P' && (b[i + 1] == '5' || b[i + 1] == '6')) {
        Pnm p;
        p.channels = b[i + 1] == '5' ? 1 : 3;
        i += 2;
        p.w = static_cast<int>(num());
        p.h = static_cast<int>(num());
        p.maxval = static_cast<unsigned>(num());
        ++i;
        const size_t n = static_cast<size_t>(p.w) * p.h * p.channels, bytes = p.maxval > 255 ? 2 : 1;
        if (i + n * bytes > b.size()) break;
        p.v.resize(n);
        for (size_t k = 0; k < n; ++k, i += bytes)
            p.v[k] = bytes == 2 ? (static_cast<unsigned char>(b[i]) << 8 | static_cast<unsigned char>(b[i + 1]))
                                : static_cast<unsigned char>(b[i]);
        all.push_back(std::move(p));
        while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i]))) ++i;
    }
    return all;
}

::testing::AssertionResult SamePictures(const std::string &got, const std::string &want) {
    const auto a = ParsePnm(got), b = ParsePnm(want);
    if (b.empty()) return ::testing::AssertionFailure() << "the expected file holds no picture";
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " pictures, expected " << b.size();
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].w != b[k].w || a[k].h != b[k].h || a[k].channels != b[k].channels || a[k].maxval != b[k].maxval)
            return ::testing::AssertionFailure() << "picture " << k << ": " << a[k].w << "x" << a[k].h << "x"
                                                 << a[k].channels << " maxval " << a[k].maxval << ", expected "
                                                 << b[k].w << "x" << b[k].h << "x" << b[k].channels << " maxval "
                                                 << b[k].maxval;
        for (size_t s = 0; s < a[k].v.size(); ++s)
            if (a[k].v[s] != b[k].v[s])
                return ::testing::AssertionFailure() << "picture " << k << " sample " << s << ": " << a[k].v[s]
                                                     << ", expected " << b[k].v[s];
    }
    return ::testing::AssertionSuccess();
}

class Yxconvert : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char *base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/yx_yxconvert_XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        const std::string d = dir;
        // colour sources, and three pages made from them
        Make("convert -size 64x48 gradient:'#ff2000-#0040ff' -depth 8 -swirl 90 " + d + "/src.ppm");
        Make("pnmflip -tb " + d + "/src.ppm > " + d + "/p2.ppm && pnminvert " + d + "/src.ppm > " + d + "/p3.ppm");
        Make("cat " + d + "/p2.ppm " + d + "/p3.ppm > " + d + "/p23.ppm");
        Make("convert " + d + "/src.ppm " + d + "/p2.ppm " + d + "/p3.ppm -compress none " + d + "/p3.tif");
        // 16-bit gray whose low bytes differ from the high ones, big-endian TIFF of it by libtiff
        Make("/usr/bin/python3 -c \"import numpy as np\n"
            "a = (np.arange(64 * 48).reshape(48, 64) * 7919 % 65536).astype('>u2')\n"
            "open('" + d + "/g16.pgm', 'wb').write(b'P5\\n64 48\\n65535\\n' + a.tobytes())\"");
        Make("pnmtotiff " + d + "/g16.pgm > " + d + "/g16.tif && tiffcp -B " + d + "/g16.tif " + d + "/g16be.tif");
        // Exif JPEG with a camera, files of kinds this build does not read
        Make("convert " + d + "/src.ppm " + d + "/e.jpg && exiftool -q -overwrite_original -Make=Yorcam "
            "-Model='Y-1 Mark II' " + d + "/e.jpg");
        Make("convert " + d + "/src.ppm " + d + "/r.png && convert " + d + "/src.ppm -compress zip " + d + "/z.tif");
        Make("convert -size 300x20 xc:red " + d + "/wide.ppm");
        // a bottom-up run-length TGA cut at 40%: its bottom rows load, its top ones stay black
        Make("pamtotga -rgb " + d + "/src.ppm > " + d + "/full.tga");
        const std::string tga = ReadText(d + "/full.tga");
        ASSERT_GT(tga.size(), 1000u);
        std::ofstream(d + "/cut.tga", std::ios::binary).write(tga.data(), static_cast<std::streamsize>(tga.size() * 2 / 5));
        Make("pamcut -top 38 " + d + "/src.ppm > " + d + "/bottom10.ppm && ppmmake black 64 5 > " + d + "/black5.ppm");
        // an icon with a transparent surround, and its mask (any alpha counts as opaque)
        Make("convert -size 40x30 xc:none -fill red -draw 'circle 20,15 20,4' " + d + "/t.ico && convert " + d +
             "/t.ico -alpha extract -threshold 0 -depth 8 pgm:" + d + "/tmask.pgm");
        Drawings(d);
    }
    // Drawings of other programs, and files that look like drawings this build
    // does not read.
    static void Drawings(const std::string &d) {
        // ezdxf leaves the extent unset (the limits are A3): 200 x 50 of lines, text and binary DXF
        Make("/usr/bin/python3 -c \"import ezdxf, sys\n"
             "doc = ezdxf.new('R2000'); m = doc.modelspace()\n"
             "m.add_line((0, 0), (200, 50)); m.add_circle((20, 25), 10)\n"
             "doc.saveas(sys.argv[1] + '/wide.dxf'); doc.saveas(sys.argv[1] + '/bin.dxf', fmt='bin')\" " + d);
        Make("ogr2ogr -f DGN " + d + "/wide.dgn " + d + "/wide.dxf 2>/dev/null");
        Make("printf 'IN;SP1;PU0,0;PD1000,0,1000,500;' > " + d + "/p.plt");
        // MPEG-2 video of five frames, in a program stream
        Make("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=s=64x48:r=25 -frames:v 5 -c:v mpeg2video "
             "-bf 2 -g 4 -f vob " + d + "/v.mpg");
        // and in a transport stream
        Make("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=s=64x48:r=25 -frames:v 5 -c:v mpeg2video "
             "-f mpegts " + d + "/v.ts");
        Make("(for i in $(seq 300); do printf 'SP1;'; done; printf 'PU0,0;PD100,100;') > " + d + "/noin.plt");
        Make("printf 'AC1015\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0' > " + d +
             "/r2000.dwg");
        Make("printf '%%!PS-Adobe-3.0 EPSF-3.0\\n%%%%BoundingBox: 0 0 40 30\\nnewpath 5 5 moveto 35 5 lineto 35 25 "
             "lineto closepath fill\\nshowpage\\n' > " + d + "/t.eps && epstool --quiet --add-tiff-preview "
             "--device tiffg3 " + d + "/t.eps " + d + "/tif.eps >/dev/null 2>&1");
        // three pages of text: groff's PostScript, and the same as PDF by gs
        Make("printf 'Page one\n.bp\nPage two\n.bp\nPage three\n' | groff -Tps -P-pletter > " + d +
             "/doc.ps && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=" + d +
             "/doc.pdf " + d + "/doc.ps >/dev/null 2>&1");
        // an A4 page of groff (the top strip holds text), gs's pictures of it
        // and of the PDF's second page at 72 dpi, the PDF encrypted by qpdf,
        // and a PDF of another program to be replaced
        Make("printf '.pl 29.7c\n.ps 24\nTop of an A4 page\n' | groff -Tps -P-pa4 -dpaper=a4 > " + d + "/a4.ps");
        Make("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r96 -dTextAlphaBits=4 -dGraphicsAlphaBits=1 "
             "-dFIXEDMEDIA -sPAPERSIZE=a4 -sOutputFile=" + d + "/a4gs.ppm " + d + "/a4.ps");
        Make("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -dTextAlphaBits=4 -dGraphicsAlphaBits=1 "
             "-dFirstPage=2 -dLastPage=2 -sOutputFile=" + d + "/doc72gs.ppm " + d + "/doc.pdf");
        Make("qpdf --encrypt user owner 256 -- " + d + "/doc.pdf " + d + "/enc.pdf");
        Make("cp " + d + "/doc.pdf " + d + "/other.pdf && cp " + d + "/src.ppm " + d + "/notfpx.fpx");
        // LibreOffice's metafile of an A4 page (1123 x 794 pixels) at 2540 units per inch: at those units
        // some 29,000 pixels wide, more than a picture may be
        Make("printf '<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1123\" height=\"794\"><rect x=\"2\" "
             "y=\"2\" width=\"1119\" height=\"790\" fill=\"none\" stroke=\"black\" stroke-width=\"4\"/>"
             "<circle cx=\"300\" cy=\"300\" r=\"200\" fill=\"red\"/></svg>' > " + d + "/shape.svg && "
             "soffice --headless --convert-to wmf --outdir " + d + " " + d + "/shape.svg >/dev/null 2>&1");
    }
    static void TearDownTestSuite() {
        if (!dir.empty()) Sh("rm -rf '" + dir + "'");
    }
    static std::string dir;
};
std::string Yxconvert::dir;

// $D is the test folder, $Y the converter
std::string Expand(std::string s, const std::string &d) {
    for (size_t at; (at = s.find("$D")) != std::string::npos;) s.replace(at, 2, d);
    for (size_t at; (at = s.find("$Y")) != std::string::npos;) s.replace(at, 2, "'" YXCONVERT "'");
    return s;
}

struct Case {
    const char *name;
    const char *args;    // $D is the test folder
    const char *in;      // file on standard input, or null
    int exit;
    const char *err;     // '|'-separated pieces stderr holds ("" : stderr is empty)
    const char *out;     // pieces stdout holds, or null
    const char *oracle;  // command that reads the output ($D/stdout is standard output)
    const char *expect;  // PNM file the oracle's pictures must equal, or null
    const char *text;    // else a piece of the oracle's output
};

const Case kCases[] = {
    {"help", "--help", nullptr, 0, "", "--accept-damaged|2 (best|255 (smallest|--page all|'-' for standard|--size WxH|"
     "--dpi N|(TIFF, JPEG, BMP, PGM|--append|YX_PS_TIME_LIMIT", nullptr, nullptr, nullptr},
    {"version", "--version", nullptr, 0, "", "yxconvert (Yorvex) ", nullptr, nullptr, nullptr},
    {"list", "--list", nullptr, 0, "", "Reads|TIF  TIFF|Writes|XWD,XWD11            133|PGM", nullptr, nullptr,
     nullptr},
    // every plug-in that reads, drawings among them, and FlashPix, which writes files only
    {"list_all_plugins", "--list", nullptr, 0, "",
     "PLT  HP-GL|DWF  Autodesk DWF|DRW  DRW|DWG  AutoCAD DWG|DGN  MicroStation DGN|VEC  vector dump|"
     "FPX                   80|FPX-JPEG              82|FPX-JPEG-Q            83",
     nullptr, nullptr, nullptr},
    // 16-bit gray keeps every sample
    {"gray16_to_tiff", "$D/g16.pgm $D/g16.tif.tif", nullptr, 0, "", nullptr, "tifftopnm -byrow $D/g16.tif.tif",
     "g16.pgm", nullptr},
    {"gray16_to_pgm", "$D/g16.pgm $D/g16.pgm.pgm", nullptr, 0, "", nullptr, "pamtopnm $D/g16.pgm.pgm", "g16.pgm",
     nullptr},
    {"gray16_to_ppm", "$D/g16.pgm $D/g16.ppm.ppm", nullptr, 0, "", nullptr,
     "pamchannel -infile $D/g16.ppm.ppm -tupletype GRAYSCALE 2 | pamtopnm", "g16.pgm", nullptr},
    {"gray16_to_ppm_text", "$D/g16.pgm $D/g16t.ppm --format PPM-ASCII", nullptr, 0, "", nullptr,
     "pamchannel -infile $D/g16t.ppm -tupletype GRAYSCALE 0 | pamtopnm", "g16.pgm", nullptr},
    {"gray16_bigendian_tiff", "$D/g16be.tif $D/g16be.pgm", nullptr, 0, "", nullptr, "pamtopnm $D/g16be.pgm",
     "g16.pgm", nullptr},
    {"gray16_lossless_jpeg", "--lossless $D/g16.pgm $D/g16l.jpg", nullptr, 0, "", nullptr,
     "ffmpeg -v error -i $D/g16l.jpg -f image2pipe -vcodec pgm -", "g16.pgm", nullptr},
    {"gray16_jpeg_is_gray", "$D/g16.pgm $D/g16.jpg", nullptr, 0, "", nullptr, "djpeg $D/g16.jpg | pnmfile",
     nullptr, "PGM raw, 64 by 48"},
    // --info
    {"info_pgm", "--info $D/g16.pgm", nullptr, 0, "",
     "format:           105 (PGM)\n|16 (gray)\n|resolution:       unknown\n|page:             1 of 1\n", nullptr,
     nullptr, nullptr},
    {"info_exif", "$D/e.jpg --info", nullptr, 0, "", "98 (Exif JPEG)\n|compression:      JPEG\n", nullptr, nullptr,
     nullptr},
    {"info_page", "--info --page 3 $D/p3.tif", nullptr, 0, "", "page:             3 of 3\n", nullptr, nullptr,
     nullptr},
    {"info_mpeg", "--info --page 3 $D/v.mpg", nullptr, 0, "",
     "246 (MPEG-2 video (frames as pages))\n|compression:      MPEG-2\n|size:             64 x 48 pixels|page:             3 of 5\n",
     nullptr, nullptr, nullptr},
    {"mpeg_page_to_ppm", "--page 5 $D/v.mpg $D/v5.ppm", nullptr, 0, "", nullptr, "pamfile $D/v5.ppm", nullptr,
     "64 by 48"},
    {"info_mpeg_transport_stream", "--info $D/v.ts", nullptr, 1, "MPEG transport streams are not supported", nullptr,
     nullptr, nullptr, nullptr},
    {"info_page_past_end", "--info --page 4 $D/p3.tif", nullptr, 1, "has 3 pages: there is no page 4", nullptr,
     nullptr, nullptr, nullptr},
    // standard input and output
    {"stdin_stdout", "- - --format BMP", "src.ppm", 0, "", nullptr, "bmptopnm $D/stdout", "src.ppm", nullptr},
    {"stdin_to_file", "- $D/stdin.tif", "src.ppm", 0, "", nullptr, "tifftopnm $D/stdin.tif", "src.ppm", nullptr},
    {"info_beside_stdout", "--info - - --format PPM", "src.ppm", 0, "(standard input)|107 (PPM)", nullptr,
     "cat $D/stdout", "src.ppm", nullptr},
    // quality and lossless
    {"quality_1", "--quality 1 $D/src.ppm $D/q.jpg", nullptr, 2, "2 (best) to 255 (smallest)", nullptr, nullptr,
     nullptr, nullptr},
    {"quality_256", "--quality 256 $D/src.ppm $D/q.jpg", nullptr, 2, "2 (best) to 255 (smallest)", nullptr,
     nullptr, nullptr, nullptr},
    {"quality_word", "--quality best $D/src.ppm $D/q.jpg", nullptr, 2, "--quality takes", nullptr, nullptr, nullptr,
     nullptr},
    {"cmp_preset_for_jpeg", "--quality -3 $D/src.ppm $D/q.jpg", nullptr, 2, "CMP presets", nullptr, nullptr, nullptr,
     nullptr},
    {"quality_40", "--quality 40 $D/src.ppm $D/q40.jpg", nullptr, 0, "", nullptr, "djpeg $D/q40.jpg | pnmfile",
     nullptr, "PPM raw, 64 by 48"},
    {"lossless_colour", "--lossless $D/src.ppm $D/l.jpg", nullptr, 0, "", nullptr,
     "ffmpeg -v error -i $D/l.jpg -f image2pipe -vcodec ppm -", "src.ppm", nullptr},
    {"lossless_bmp", "--lossless $D/src.ppm $D/l.bmp", nullptr, 2, "needs a JPEG format", nullptr, nullptr, nullptr,
     nullptr},
    // files this build does not read, or that are not there
    {"png", "$D/r.png $D/r.bmp", nullptr, 1, "PNG files are not supported", nullptr, nullptr, nullptr, nullptr},
    {"deflate_tiff", "$D/z.tif $D/z.bmp", nullptr, 1, "TIFF compression 8 (Deflate) is not supported", nullptr,
     nullptr, nullptr, nullptr},
    {"missing", "$D/none.bmp $D/none.ppm", nullptr, 1, "-10 cannot open", nullptr, nullptr, nullptr, nullptr},
    // pages
    {"page_past_end", "--page 4 $D/p3.tif $D/p4.bmp", nullptr, 1, "has 3 pages: there is no page 4", nullptr,
     nullptr, nullptr, nullptr},
    {"range_past_end", "--page 2-5 $D/p3.tif $D/p25.tif", nullptr, 1, "there is no page 5", nullptr, nullptr,
     nullptr, nullptr},
    {"first_page_said", "$D/p3.tif $D/p1.out.ppm", nullptr, 0, "", "page 1 of 3; --page all", "cat $D/p1.out.ppm",
     "src.ppm", nullptr},
    {"page_2", "--page 2 $D/p3.tif $D/p2.out.ppm", nullptr, 0, "", nullptr, "cat $D/p2.out.ppm", "p2.ppm", nullptr},
    {"pages_2_to_3", "--page 2- $D/p3.tif $D/p23.tif", nullptr, 0, "", "pages 2 to 3",
     "convert $D/p23.tif -depth 8 ppm:-", "p23.ppm", nullptr},
    {"pages_all_gif", "--page all $D/p3.tif $D/all.gif", nullptr, 0, "", nullptr,
     "identify -format '%n pages\\n' $D/all.gif | head -1", nullptr, "3 pages"},
    {"pages_to_one_page_format", "--page all $D/p3.tif $D/all.bmp", nullptr, 2, "holds one page", nullptr, nullptr,
     nullptr, nullptr},
    {"pages_to_stdout", "--page all $D/p3.tif - --format TIFF", nullptr, 2, "standard output", nullptr, nullptr,
     nullptr, nullptr},
    {"bad_page", "--page 0 $D/p3.tif $D/p0.bmp", nullptr, 2, "--page takes", nullptr, nullptr, nullptr, nullptr},
    // comments and tags carried over
    {"exif_to_exif", "$D/e.jpg $D/e2.jpg --format EXIF", nullptr, 0, "", nullptr,
     "exiftool -s3 -Make -Model $D/e2.jpg", nullptr, "Yorcam\nY-1 Mark II"},
    {"exif_to_tiff", "$D/e.jpg $D/e2.tif", nullptr, 0, "", nullptr, "exiftool -s3 -Make -Model $D/e2.tif", nullptr,
     "Yorcam\nY-1 Mark II"},
    // damaged input
    {"damaged", "$D/cut.tga $D/cut.ppm", nullptr, 1, "damaged|-7 read error|--accept-damaged", nullptr, nullptr,
     nullptr, nullptr},
    {"damaged_accepted", "--accept-damaged $D/cut.tga $D/cut2.ppm", nullptr, 0, "warning|-7 read error", nullptr,
     "pamcut -top 38 $D/cut2.ppm", "bottom10.ppm", nullptr},
    {"damaged_rows_missing", "--accept-damaged $D/cut.tga $D/cut3.ppm", nullptr, 0, "warning", nullptr,
     "pamcut -bottom 4 $D/cut3.ppm", "black5.ppm", nullptr},
    // drawings: a raster size from the drawing's extent (2048 on the long
    // side), --size, --dpi; every format named; what the refused ones are
    {"dxf_extent_not_limits", "--info $D/wide.dxf", nullptr, 0, "", "58 (AutoCAD DXF)|size:             2048 x 512 pixels",
     nullptr, nullptr, nullptr},
    {"dxf_size", "--size 400x400 $D/wide.dxf $D/wide.ppm", nullptr, 0, "", nullptr, "pnmfile $D/wide.ppm", nullptr,
     "400 by 100"},
    {"dxf_dpi_is_for_metafiles", "--dpi 300 $D/wide.dxf $D/wide300.ppm", nullptr, 0, "--dpi is for metafiles",
     nullptr, "pnmfile $D/wide300.ppm", nullptr, "2048 by 512"},
    {"hpgl_info", "--info $D/p.plt", nullptr, 0, "", "137 (HP-GL plotter file)|size:             2048 x 1024 pixels",
     nullptr, nullptr, nullptr},
    {"dgn_info", "--info $D/wide.dgn", nullptr, 0, "", "(MicroStation DGN)|size:             2048 x ", nullptr,
     nullptr, nullptr},
    {"eps_preview_info", "--info $D/tif.eps", nullptr, 0, "", "63 (Encapsulated PostScript, TIFF preview)", nullptr,
     nullptr, nullptr},
    // document pages, rendered at 96 dpi on letter paper
    {"pdf_info", "--info --page 2 $D/doc.pdf", nullptr, 0, "", "146 (PDF|size:             816 x 1056|page:    "
     "         2 of 3", nullptr, nullptr, nullptr},
    {"pdf_page", "--page 2 $D/doc.pdf $D/doc2.ppm", nullptr, 0, "", nullptr, "pnmfile $D/doc2.ppm", nullptr,
     "PPM raw, 816 by 1056"},
    {"ps_info", "--info $D/doc.ps", nullptr, 0, "", "222 (PostScript)|page:             1 of 3", nullptr, nullptr,
     nullptr},
    {"ps_page", "--page 3 $D/doc.ps $D/ps3.pgm", nullptr, 0, "", nullptr, "pnmfile $D/ps3.pgm", nullptr,
     "PGM raw, 816 by 1056"},
    {"eps_page", "$D/t.eps $D/t.ppm", nullptr, 0, "", nullptr, "pnmfile $D/t.ppm", nullptr, "PPM raw, 816 by 1056"},
    // a document that names a larger page is drawn on it, as gs draws it on that paper
    {"ps_a4_page", "$D/a4.ps $D/a4.ppm", nullptr, 0, "", nullptr, "cat $D/a4.ppm", "a4gs.ppm", nullptr},
    // --dpi and --size reach the document's pages
    {"pdf_dpi", "--dpi 72 --page 2 $D/doc.pdf $D/doc72.ppm", nullptr, 0, "", nullptr, "cat $D/doc72.ppm",
     "doc72gs.ppm", nullptr},
    {"ps_dpi_info", "--info --dpi 150 $D/doc.ps", nullptr, 0, "", "size:             1275 x 1650", nullptr, nullptr,
     nullptr},
    {"ps_size", "--size 400x400 --page 2 $D/doc.ps $D/docs.ppm", nullptr, 0, "", nullptr, "pnmfile $D/docs.ppm",
     nullptr, "306 by 396"},
    // an existing PDF is replaced, ours or another program's; --append adds to it
    {"pdf_replaced", "$D/src.ppm $D/twice.pdf", nullptr, 0, "", nullptr,
     "'" YXCONVERT "' $D/src.ppm $D/twice.pdf >/dev/null && pdfinfo $D/twice.pdf", nullptr, "Pages:           1\n"},
    {"pdf_appended", "--append $D/p2.ppm $D/twice.pdf", nullptr, 0, "", nullptr, "pdfinfo $D/twice.pdf", nullptr,
     "Pages:           2\n"},
    {"pdf_of_another_replaced", "$D/src.ppm $D/other.pdf", nullptr, 0, "", nullptr,
     "pdfinfo $D/other.pdf", nullptr, "Pages:           1\n"},
    // pages go into a scratch file renamed over OUT once whole: --append keeps the
    // file's pages and its mode, and nothing is left beside it
    {"tiff_pages_appended", "--page all $D/doc.pdf $D/pages.tif", nullptr, 0, "", nullptr,
     "chmod 640 $D/pages.tif && '" YXCONVERT "' --append $D/src.ppm $D/pages.tif >/dev/null && tiffinfo "
     "$D/pages.tif 2>/dev/null | grep -c 'TIFF Directory'; stat -c %a $D/pages.tif; ls -a $D | grep -c yxconvert_",
     nullptr, "4\n640\n0\n"},
    {"append_one_page_format", "--append $D/src.ppm $D/a.bmp", nullptr, 2, "--append needs a format with pages",
     nullptr, nullptr, nullptr, nullptr},
    {"pdf_encrypted", "$D/enc.pdf $D/enc.ppm", nullptr, 1, "the PDF file is encrypted|status -9", nullptr, nullptr,
     nullptr, nullptr},
    // --quality reaches FlashPix JPEG tiles and PDF DCT pages
    {"fpx_jpeg_quality", "--format FPX-JPEG --quality 200 $D/src.ppm $D/q200.fpx", nullptr, 0, "", nullptr,
     "'" YXCONVERT "' --format FPX-JPEG --quality 20 $D/src.ppm $D/q20.fpx >/dev/null; cmp -s $D/q20.fpx "
     "$D/q200.fpx || echo differ", nullptr, "differ"},
    {"pdf_jpeg_quality", "--format PDF-JPEG --quality 200 $D/src.ppm $D/q200.pdf", nullptr, 0, "", nullptr,
     "'" YXCONVERT "' --format PDF-JPEG --quality 20 $D/src.ppm $D/q20.pdf >/dev/null; cmp -s $D/q20.pdf "
     "$D/q200.pdf || echo differ", nullptr, "differ"},
    // a FlashPix status with its text
    {"fpx_status_text", "--append $D/src.ppm $D/notfpx.fpx", nullptr, 1, "-131 FlashPix not created", nullptr,
     nullptr, nullptr, nullptr},
    // (whole dots per inch: 187 gives 2038 pixels, 188 would give 2049)
    {"wmf_default", "$D/shape.wmf $D/shape.ppm", nullptr, 0, "", nullptr, "pnmfile $D/shape.ppm", nullptr,
     "2038 by 1397"},
    {"wmf_dpi", "--dpi 96 $D/shape.wmf $D/shape96.ppm", nullptr, 0, "", nullptr, "pnmfile $D/shape96.ppm", nullptr,
     "1046 by 717"},
    {"wmf_size", "--size 300x300 $D/shape.wmf $D/shape300.ppm", nullptr, 0, "", nullptr, "pnmfile $D/shape300.ppm",
     nullptr, "295 by 202"},
    {"bad_size", "--size 300 $D/shape.wmf $D/x.ppm", nullptr, 2, "--size takes", nullptr, nullptr, nullptr, nullptr},
    {"binary_dxf", "$D/bin.dxf $D/bin.ppm", nullptr, 1, "binary DXF files are not supported", nullptr, nullptr,
     nullptr, nullptr},
    {"dwg_2000", "$D/r2000.dwg $D/r2000.ppm", nullptr, 1, "DWG version AC1015 (AutoCAD 2000) is not supported",
     nullptr, nullptr, nullptr, nullptr},
    {"hpgl_without_in", "$D/noin.plt $D/noin.ppm", nullptr, 1, "HP-GL file without IN;", nullptr, nullptr, nullptr,
     nullptr},
    // format names and save statuses
    {"xwd_by_name", "--format XWD $D/src.ppm $D/x.dump", nullptr, 0, "", "133 (X11 window dump)",
     "xwdtopnm $D/x.dump 2>/dev/null", "src.ppm", nullptr},
    // icon masks become regions and regions masks again, also through an animated cursor
    {"icon_mask_through_cursor", "$D/t.ico $D/t.ani", nullptr, 0, "", nullptr,
     "$Y $D/t.ani $D/t2.ico >/dev/null && convert $D/t2.ico -alpha extract -depth 8 pgm:-", "tmask.pgm", nullptr},
    {"icon_too_wide", "$D/wide.ppm $D/wide.ico", nullptr, 1, "-11 out of range: an icon or cursor is at most 255",
     nullptr, nullptr, nullptr, nullptr},
    {"unknown_format", "--format NOPE $D/src.ppm $D/x.nope", nullptr, 2, "unknown format", nullptr, nullptr, nullptr,
     nullptr},
    {"unknown_extension", "$D/src.ppm $D/x.zzz", nullptr, 2, "give --format", nullptr, nullptr, nullptr, nullptr},
    {"unknown_option", "--frobnicate $D/src.ppm $D/x.bmp", nullptr, 2, "unknown option", nullptr, nullptr, nullptr,
     nullptr},
    {"no_output", "$D/src.ppm", nullptr, 2, "usage", nullptr, nullptr, nullptr, nullptr},
};

TEST_F(Yxconvert, CommandLines) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string d = dir;
        std::string cmd = "'" YXCONVERT "' " + Expand(c.args, d) + " >" + d + "/stdout 2>" + d + "/stderr";
        if (c.in) cmd += " <" + d + "/" + c.in;
        int rc = 0;
        Sh(cmd, &rc);
        const std::string out = ReadText(d + "/stdout"), err = ReadText(d + "/stderr");
        EXPECT_EQ(rc, c.exit) << err;
        if (!*c.err) {
            EXPECT_EQ(err, "");
        } else {
            for (const std::string &p : Pieces(c.err)) EXPECT_NE(err.find(p), std::string::npos) << p << " not in stderr: " << err;
        }
        if (c.out)
            for (const std::string &p : Pieces(c.out)) EXPECT_NE(out.find(p), std::string::npos) << p << " not in stdout: " << out;
        if (!out.empty() && !c.in && c.exit == 0 && !c.oracle) EXPECT_EQ(out.back(), '\n');
        if (!c.oracle) continue;
        const std::string seen = Sh(Expand(c.oracle, d));
        if (c.expect)
            EXPECT_TRUE(SamePictures(seen, ReadText(d + "/" + c.expect)));
        else
            EXPECT_NE(seen.find(c.text), std::string::npos) << "oracle: " << seen;
    }
}

// A plain conversion streams its rows from the load to the save; what it
// writes is what the whole-picture route (--no-stream) writes, also where the
// stream has to give up (a save that wants the rows the other way round, a
// progressive file, a damaged one). The tall pictures pass through the row
// window several times.
TEST_F(Yxconvert, StreamedConversionsWriteWhatTheWholeRouteWrites) {
    const std::string d = dir;
    Make("convert -size 600x1600 gradient:'#10e020-#f03090' -depth 8 -swirl 120 " + d + "/tall.ppm");
    Make("cjpeg -quality 85 -sample 2x2 -outfile " + d + "/tall.jpg " + d + "/tall.ppm");
    Make("cjpeg -progressive -outfile " + d + "/tallp.jpg " + d + "/tall.ppm");
    Make("ppmtobmp " + d + "/tall.ppm > " + d + "/tall.bmp");
    Make("pnmtotiff " + d + "/tall.ppm > " + d + "/t0.tif && tiffcp -c lzw " + d + "/t0.tif " + d + "/tall.tif");
    Make("ppmtopgm " + d + "/tall.ppm | pamditherbw | pamtopnm > " + d + "/tall.pbm");
    Make("pnmtotiff " + d + "/tall.pbm > " + d + "/b0.tif && tiffcp -c g4 " + d + "/b0.tif " + d + "/tallg4.tif");
    Make("pbmtojbg -q " + d + "/tall.pbm " + d + "/tall.jbg");
    Make("pnmquant 200 " + d + "/tall.ppm 2>/dev/null | ppmtogif > " + d + "/tall.gif 2>/dev/null");
    struct Stream {
        const char *in, *out, *args;
    };
    const Stream cases[] = {
        {"tall.ppm", "ppm", ""},       {"tall.ppm", "jpg", "--format JPEG-411 --quality 15"},
        {"tall.jpg", "ppm", ""},       {"tallp.jpg", "ppm", ""}, {"tall.bmp", "bmp", ""},
        {"tall.bmp", "ppm", ""},       {"tall.tif", "ppm", ""},  {"tall.ppm", "tif", "--format TIFF-LZW"},
        {"tall.pbm", "tif", "--format TIFF-G4"}, {"tallg4.tif", "pbm", ""}, {"tall.jbg", "pbm", ""},
        {"tall.pbm", "jbg", ""},       {"tall.gif", "gif", ""},  {"cut.tga", "ppm", ""},
    };
    for (const Stream &c : cases) {
        SCOPED_TRACE(std::string(c.in) + " -> " + c.out + " " + c.args);
        std::string got[2], err[2];
        int rc[2];
        for (int whole = 0; whole < 2; ++whole) {
            const std::string out = d + "/s" + std::to_string(whole) + "." + c.out;
            Sh("rm -f " + out + "; '" YXCONVERT "' " + d + "/" + c.in + " " + out + " " + c.args +
                   (whole ? " --no-stream" : "") + " >/dev/null 2>" + d + "/stderr",
               &rc[whole]);
            got[whole] = ReadText(out);
            err[whole] = ReadText(d + "/stderr");
        }
        EXPECT_EQ(rc[0], rc[1]);
        EXPECT_EQ(err[0], err[1]);
        EXPECT_TRUE(got[0] == got[1]) << got[0].size() << " bytes streamed, " << got[1].size() << " whole";
        if (std::string(c.in) != "cut.tga") EXPECT_GT(got[0].size(), 1000u);
    }
}

} // namespace

// A drawing converts to every drawing format through the vector kernel, and
// each output reads back as a drawing (a chain of them ends as it started);
// --list names them.
TEST_F(Yxconvert, DrawingsConvertToDrawings) {
    const std::string d = dir, y = "'" YXCONVERT "'";
    const std::string src = std::string(YX_SOURCE_DIR) + "/filters/vector/dxf/tests/data/fuzz-dxf/ezdxf_r12.dxf";
    std::string prev = src;
    for (const char *ext : {"plt", "cgm", "dwf", "drw", "wmf", "emf", "vec", "dxf"}) {
        SCOPED_TRACE(ext);
        const std::string out = d + "/chain." + ext;
        int rc = -1;
        const std::string said = Sh(y + " '" + prev + "' '" + out + "' 2>&1", &rc);
        EXPECT_EQ(rc, 0) << said;
        Sh(y + " --info '" + out + "' > /dev/null 2>&1", &rc);
        EXPECT_EQ(rc, 0);
        prev = out;
    }
    EXPECT_NE(ReadText(d + "/chain.dxf").find("AC1009"), std::string::npos);
    int rc = -1;
    const std::string list = Sh(y + " --list", &rc);
    EXPECT_NE(list.find("Writes drawings"), std::string::npos);
    EXPECT_NE(list.find("PLT,HPGL,HGL"), std::string::npos);
}

// Outside libraries that only a few calls need are opened at those calls:
// the converter, the toolkit's libraries and every plug-in beside it link no
// libcurl (the internet client opens it at its first session), the converter
// and the core libraries no font library, they and the plug-ins no OpenGL or
// X library; and a conversion maps none of them while it runs.
TEST(YxconvertLinks, HeavyLibrariesAreOpenedOnlyWhereTheyAreUsed) {
    std::string folder = YXCONVERT;
    folder.erase(folder.rfind('/'));
    // ldd names each file before the libraries it needs, all the way down
    int rc = -1;
    const std::string out = Sh("cd '" + folder + "' && for f in *.so *.so.0 yxconvert; do "
                               "[ -e \"$f\" ] && echo \"== $f\" && ldd \"$f\"; done", &rc);
    std::map<std::string, std::string> needs; // module -> ldd's lines
    std::string module;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.rfind("== ", 0) == 0) module = line.substr(3);
        else needs[module] += line + "\n";
    }
    ASSERT_TRUE(needs.count("yxconvert")) << out;
    ASSERT_TRUE(needs.count("yxfcmp.so")) << out;
    struct Rule {
        const char *library;               // a piece of the soname
        std::vector<const char *> modules; // patterns of the files that must not need it
    };
    const std::vector<const char *> core = {"libyxplatform.so.0", "libyxkernel.so.0", "libyxfile.so.0",
                                            "libyxdisplay.so.0", "libyxveckernel.so.0", "yxconvert"};
    std::vector<const char *> coreAndPlugins = core;
    coreAndPlugins.push_back("yxf*.so");
    coreAndPlugins.push_back("yxdic.so");
    // a module of its own that wraps one of them (opened at first use) may
    // need it; the toolkit's libraries and plug-ins may not
    std::vector<const char *> libraries = coreAndPlugins;
    libraries.push_back("libyx*.so.0");
    const Rule rules[] = {
        {"libcurl", libraries},
        {"libX11", coreAndPlugins},
        {"libfreetype", core},
        {"libfontconfig", core},
        {"libOSMesa", coreAndPlugins},
    };
    for (const Rule &r : rules)
        for (const auto &[name, lines] : needs)
            for (const char *pattern : r.modules)
                if (fnmatch(pattern, name.c_str(), 0) == 0)
                    EXPECT_EQ(lines.find(r.library), std::string::npos) << name << " needs " << r.library << ":\n"
                                                                        << lines;
    // and at run time: what a conversion and a probe open
    const std::string d = "/tmp/yxconvert_links_" + std::to_string(getpid());
    Make("mkdir -p " + d + " && printf 'P6\\n2 2\\n255\\n' > " + d + "/a.ppm && head -c 12 /dev/urandom >> " + d +
         "/a.ppm");
    const std::string files = Sh("cd " + d + " && LD_DEBUG=files '" YXCONVERT "' a.ppm a.jpg 2>&1 >/dev/null && "
                                 "LD_DEBUG=files '" YXCONVERT "' --info a.jpg 2>&1 >/dev/null", &rc);
    EXPECT_EQ(rc, 0) << files;
    EXPECT_NE(files.find("yxfcmp.so"), std::string::npos);
    for (const char *lib : {"libcurl", "libfreetype", "libfontconfig", "libOSMesa", "libgnutls"})
        EXPECT_EQ(files.find(std::string("file=") + lib), std::string::npos) << lib;
    Sh("rm -rf " + d);
}
