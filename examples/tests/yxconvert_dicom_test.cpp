// yxconvert on DICOM files, as pydicom and dcmtk read what it writes: deep
// gray keeps its stored values both ways, DICOM to DICOM keeps the data set,
// lossy JPEG says so or refuses what it cannot hold, and files it does not
// convert say why.
#include "command_line_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace cltest;

class YxconvertDicom : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char *base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/yx_yxconvert_dicom_XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        int rc = 0;
        const std::string log = Sh(Env() + "/usr/bin/python3 " YX_SOURCE_DIR
                                           "/examples/tests/yxconvert_dicom_oracle.py make " + dir + " 2>&1", &rc);
        ASSERT_EQ(rc, 0) << log;
    }
    static void TearDownTestSuite() {
        if (!dir.empty()) Sh("rm -rf '" + dir + "'");
    }
    // outside tools run in a fixed locale (and the program's scratch home)
    static std::string Env() { return "env LC_ALL=C "; }
    static std::string dir;
};
std::string YxconvertDicom::dir;

// $D is the test folder, $T pydicom's test files
std::string Expand(std::string s, const std::string &d) {
    for (size_t at; (at = s.find("$D")) != std::string::npos;) s.replace(at, 2, d);
    for (size_t at; (at = s.find("$T")) != std::string::npos;)
        s.replace(at, 2, "/usr/lib/python3/dist-packages/pydicom/data/test_files");
    return s;
}

struct Case {
    const char *name;
    const char *args;
    int exit;
    const char *err;   // '|'-separated pieces stderr holds ("": empty)
    const char *out;   // pieces stdout holds, or null
    const char *check; // the oracle's check: KIND OUT SOURCE..., or null
};

const Case kCases[] = {
    // deep gray DICOM to 16-bit outputs: the stored values
    {"ct_pgm", "$T/CT_small.dcm $D/ct.pgm", 0, "", "values: the stored values", "pgm $D/ct.pgm $T/CT_small.dcm"},
    {"ct_pnm_is_pgm", "$T/CT_small.dcm $D/ct.pnm", 0, "", "105 (PGM)", "pgm $D/ct.pnm $T/CT_small.dcm"},
    {"ct_tiff", "$T/CT_small.dcm $D/ct.tif", 0, "", "values: the stored values", "pgm $D/ct.tif $T/CT_small.dcm"},
    {"mr_pgm", "$T/MR_small.dcm $D/mr.pgm", 0, "", nullptr, "pgm $D/mr.pgm $T/MR_small.dcm"},
    {"monochrome1_not_inverted", "$D/m1.dcm $D/m1.pgm", 0, "", nullptr, "pgm $D/m1.pgm $D/m1.dcm"},
    {"negative_rescaled", "$D/neg_rescale.dcm $D/negr.pgm", 0, "", "rescaled values (stored x 1 + 2048",
     "pgm $D/negr.pgm $D/neg_rescale.dcm rescaled"},
    {"negative_shifted", "$D/neg.dcm $D/negs.pgm", 0, "", "stored values + 32768",
     "pgm $D/negs.pgm $D/neg.dcm shifted"},
    // 12-bit outputs: the stored values too, not the window's display levels
    {"window_tiff12", "--bpp 12 $D/win12.dcm $D/win12.tif", 0, "", "values: the stored values",
     "pgm $D/win12.tif $D/win12.dcm"},
    {"stored16_tiff12", "--bpp 12 $D/g16n.dcm $D/g16n.tif", 0, "", "reduced to their top 12 bits",
     "pgm $D/g16n.tif $D/g16n.dcm top12"},
    // deep gray into DICOM keeps its depth
    {"pgm12_dcm", "$D/g12.pgm $D/g12.dcm", 0, "", "89 (DICOM, gray)", "dcm $D/g12.dcm $D/g12.pgm 12"},
    {"pgm16_dcm", "$D/g16.pgm $D/g16.dcm", 0, "", nullptr, "dcm $D/g16.dcm $D/g16.pgm 16"},
    {"pgm16_dcm_rle", "--format DICOM-RLE $D/g16.pgm $D/g16r.dcm", 0, "", nullptr, "dcm $D/g16r.dcm $D/g16.pgm 16"},
    {"ppm_dcm_colour", "$D/rgb.ppm $D/rgb.dcm", 0, "", "90 (DICOM, colour)", nullptr},
    // lossy JPEG: 12 bits by the extended process, more refused, --lossless
    {"pgm12_lossy", "--format DICOM-JPEG --quality 10 $D/g12.pgm $D/g12j.dcm", 0, "", nullptr,
     "lossy $D/g12j.dcm 1.2.840.10008.1.2.4.51"},
    {"pgm12_lossy_pixels", "--format DICOM-JPEG --quality 10 $D/g12.pgm $D/g12j2.dcm", 0, "", nullptr,
     "dcm $D/g12j2.dcm $D/g12.pgm 12 64"},
    {"pgm16_lossy_refused", "--format DICOM-JPEG $D/g16.pgm $D/g16j.dcm", 1,
     "lossy JPEG holds at most 12 bits of gray: give --lossless, or --bpp 8", nullptr, nullptr},
    {"pgm16_lossless", "--format DICOM-JPEG --lossless $D/g16.pgm $D/g16l.dcm", 0, "", nullptr,
     "dcm $D/g16l.dcm $D/g16.pgm 16"},
    {"ppm_lossy_says_so", "--format DICOM-JPEG-COLOR --quality 20 $D/rgb.ppm $D/rgbj.dcm", 0, "", nullptr,
     "lossy $D/rgbj.dcm 1.2.840.10008.1.2.4.50"},
    // DICOM to DICOM: the data set stays
    {"ct_kept", "$T/CT_small.dcm $D/ctk.dcm", 0, "", "data set: kept; the stored values as they were",
     "kept $D/ctk.dcm $T/CT_small.dcm 1.2.840.10008.1.2.1"},
    {"mr_rle_kept", "--format DICOM-RLE $T/MR_small.dcm $D/mrr.dcm", 0, "", nullptr,
     "kept $D/mrr.dcm $T/MR_small.dcm 1.2.840.10008.1.2.5"},
    {"mr_lossless_kept", "--format DICOM-JPEG --lossless $T/MR_small_bigendian.dcm $D/mrl.dcm", 0, "", nullptr,
     "kept $D/mrl.dcm $T/MR_small_bigendian.dcm 1.2.840.10008.1.2.4.70"},
    {"frames_kept", "--format DICOM-RLE $D/frames.dcm $D/framesr.dcm", 0, "", "frames 1 to 3",
     "kept $D/framesr.dcm $D/frames.dcm 1.2.840.10008.1.2.5"},
    {"bytes_kept", "$D/g8n.dcm $D/g8k.dcm", 0, "", nullptr, "kept $D/g8k.dcm $D/g8n.dcm 1.2.840.10008.1.2.1"},
    {"rgb_rle_to_native", "$T/SC_rgb_rle.dcm $D/rgbn.dcm", 0, "", nullptr,
     "kept $D/rgbn.dcm $T/SC_rgb_rle.dcm 1.2.840.10008.1.2.1"},
    {"lossy_history", "--format DICOM-JPEG-COLOR $T/SC_rgb_jpeg_dcmtk.dcm $D/twice.dcm", 0, "", nullptr,
     "lossy $D/twice.dcm 1.2.840.10008.1.2.4.50 2"},
    {"lossy_twelve_bits_again", "--format DICOM-JPEG $T/JPEG-lossy.dcm $D/again.dcm", 0, "", nullptr,
     "lossy $D/again.dcm 1.2.840.10008.1.2.4.51"},
    // DICOM files that do not convert say why
    {"deflated", "$T/image_dfl.dcm $D/x.pgm", 1, "deflated data sets are not read", nullptr, nullptr},
    {"jpeg2000", "$T/JPEG2000.dcm $D/x.pgm", 1, "JPEG 2000 frames: frames described but not decoded", nullptr,
     nullptr},
    {"jpeg_ls", "$T/MR_small_jpeg_ls_lossless.dcm $D/x.pgm", 1, "JPEG-LS frames: frames described but not decoded",
     nullptr, nullptr},
    {"no_pixels", "$T/rtplan.dcm $D/x.pgm", 1, "no pixel data in this object", nullptr, nullptr},
    {"dicomdir", "$T/dicomdirtests/DICOMDIR $D/x.pgm", 1, "no pixel data in this object", nullptr, nullptr},
    // the DICOM formats by name and number
    {"info_rle", "--info $T/MR_small_RLE.dcm", 0, "", "125 (DICOM, gray, RLE)", nullptr},
    {"info_jpeg", "--info $T/JPEG-lossy.dcm", 0, "", "127 (DICOM, gray, JPEG)", nullptr},
    {"list", "--list", 0, "", "DICOM-RLE            125|DICOM-RLE-COLOR      126|DICOM-JPEG           127|"
                              "DICOM-JPEG-COLOR     128", nullptr},
};

TEST_F(YxconvertDicom, CommandLines) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string d = dir;
        int rc = 0;
        Sh(Env() + "'" YXCONVERT "' " + Expand(c.args, d) + " >" + d + "/stdout 2>" + d + "/stderr", &rc);
        const std::string out = ReadText(d + "/stdout"), err = ReadText(d + "/stderr");
        EXPECT_EQ(rc, c.exit) << err;
        if (!*c.err)
            EXPECT_EQ(err, "");
        else
            for (const std::string &p : Pieces(c.err)) EXPECT_NE(err.find(p), std::string::npos) << p << " not in: " << err;
        if (c.out)
            for (const std::string &p : Pieces(c.out)) EXPECT_NE(out.find(p), std::string::npos) << p << " not in: " << out;
        if (!c.check) continue;
        const std::string seen = Sh(Env() + "/usr/bin/python3 " YX_SOURCE_DIR
                                            "/examples/tests/yxconvert_dicom_oracle.py check " + d + " " +
                                    Expand(c.check, d) + " 2>&1");
        EXPECT_EQ(seen, "ok\n") << c.check;
    }
}

} // namespace
