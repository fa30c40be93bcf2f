// Per-thread format options: defaults of a new thread, checks, and the
// resolution calls whose plug-ins are absent.
#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Runs f on a fresh thread and waits for it, so whatever options f sets end with that thread and
// its captures by reference stay valid throughout.
template <class F> void OnNewThread(F &&f) { std::thread(std::forward<F>(f)).join(); }

// The variables start with values other than the expected ones where a default could be mistaken
// for an untouched result, such as -1 for a resolution of 0.
TEST(FormatOptions, ANewThreadStartsFromTheDefaults) {
    OnNewThread([] {
        int w = 0, h = 0;
        EXPECT_EQ(Y_2DGetViewport(&w, &h), YX_OK);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        EXPECT_EQ(Y_2DGetViewMode(), Y2D_USE_BEST);
        int wmf = -1;
        EXPECT_EQ(Y_GetWMFResolution(&wmf), YX_OK);
        EXPECT_EQ(wmf, 0);
        PLTOPTIONS plt{};
        // The caller has to fill in the size before the call, because the getter checks it and
        // refuses a record with a wrong one.
        plt.uStructSize = sizeof plt;
        EXPECT_EQ(Y_GetPLTOptions(&plt), YX_OK);
        // A COLORREF holds red in its lowest byte, so the pens are white, black, red, green,
        // yellow, blue, magenta and cyan; 0xFF is red and 0xFF0000 is blue.
        const COLORREF pens[8] = {0xFFFFFF, 0, 0xFF, 0xFF00, 0xFFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(plt.nPenWidth[i], 1);
            EXPECT_EQ(plt.crPenColor[i], pens[i]);
        }
        FILEPDFOPTIONS pdf{};
        EXPECT_EQ(Y_GetPDFOptions(&pdf, sizeof pdf), YX_OK);
        // The leading 28 is the record's own size field, so the comparison covers it together with
        // the option values.
        const FILEPDFOPTIONS expect = {28, 1, 96, 96, 24, 4, 1};
        EXPECT_EQ(std::memcmp(&pdf, &expect, sizeof pdf), 0);
        uint32_t n = 5;
        // A null list asks for the count alone. The 5 must be overwritten with 0, as a new thread
        // has no save resolutions.
        EXPECT_EQ(Y_GetSaveResolution(&n, nullptr), YX_OK);
        EXPECT_EQ(n, 0u);
    });
}

TEST(FormatOptions, SettersCheckTheirArgumentsAndStayPerThread) {
    OnNewThread([] {
        EXPECT_EQ(Y_2DSetViewport(-3, 100000), YX_OK) << "stored without checks";
        int w, h;
        Y_2DGetViewport(&w, &h);
        EXPECT_EQ(w, -3);
        EXPECT_EQ(Y_2DGetViewport(nullptr, &h), YX_ERR_PARAMETER);
        // The view mode is stored unchecked too: 42 comes back as given.
        EXPECT_EQ(Y_2DSetViewMode(42), YX_OK);
        EXPECT_EQ(Y_2DGetViewMode(), 42);
        EXPECT_EQ(Y_SetWMFResolution(-1), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_SetWMFResolution(300), YX_OK);
        EXPECT_EQ(Y_GetWMFResolution(nullptr), YX_ERR_PARAMETER);
        // The range is checked at both ends: 6 and -2 are refused, and 5 is accepted.
        EXPECT_EQ(Y_SetPCDResolution(6), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_SetPCDResolution(-2), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_SetPCDResolution(5), YX_OK);

        PLTOPTIONS plt{};
        // A size field of 60 does not match the record, and both directions refuse it.
        plt.uStructSize = 60;
        EXPECT_EQ(Y_SetPLTOptions(&plt), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_GetPLTOptions(&plt), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_SetPLTOptions(nullptr), YX_ERR_PARAMETER);
        plt.uStructSize = sizeof plt;
        // The remaining fields are zero from the initialiser, so this one value is enough to see
        // that the record was stored.
        plt.nPenWidth[3] = 9;
        EXPECT_EQ(Y_SetPLTOptions(&plt), YX_OK);
        PLTOPTIONS back{};
        back.uStructSize = sizeof back;
        Y_GetPLTOptions(&back);
        EXPECT_EQ(back.nPenWidth[3], 9);

        // a shorter PDF record replaces only its first fields and its size
        const uint32_t shortRecord[3] = {12, 0, 300};
        // The first word gives the length, 12 bytes for three words, and the setter must read no
        // further because the array ends there. The fourth field, nYResolution, therefore keeps
        // its 96.
        EXPECT_EQ(Y_SetPDFOptions(reinterpret_cast<const FILEPDFOPTIONS *>(shortRecord)), YX_OK);
        FILEPDFOPTIONS pdf{};
        // Here the size describes the caller's buffer: 27 is one byte short of the full 28-byte
        // record and is refused.
        EXPECT_EQ(Y_GetPDFOptions(&pdf, 27), YX_ERR_PARAMETER);
        Y_GetPDFOptions(&pdf, sizeof pdf);
        EXPECT_EQ(pdf.uStructSize, 12u);
        EXPECT_EQ(pdf.bUseLibFonts, 0);
        EXPECT_EQ(pdf.nXResolution, 300);
        EXPECT_EQ(pdf.nYResolution, 96);
        // Null brings back the defaults, which is why the X resolution goes from 300 to 96.
        EXPECT_EQ(Y_SetPDFOptions(nullptr), YX_OK);
        Y_GetPDFOptions(&pdf, sizeof pdf);
        EXPECT_EQ(pdf.nXResolution, 96);
    });
    // this thread kept its own
    EXPECT_EQ(Y_2DGetViewMode(), Y2D_USE_BEST);
}

TEST(FormatOptions, LoadResolutions) {
    OnNewThread([] {
        // For FILE_PCD the size must be one the format offers: 768 x 512 passes and 800 x 600 does
        // not, though 0 x 0 is accepted as well. FILE_JBIG and FILE_FPX_JPEG take 300 x 200, which
        // FILE_BMP refuses.
        EXPECT_EQ(Y_SetLoadResolution(FILE_PCD, 768, 512), YX_OK);
        EXPECT_EQ(Y_SetLoadResolution(FILE_PCD, 800, 600), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_SetLoadResolution(FILE_PCD, 0, 0), YX_OK);
        EXPECT_EQ(Y_SetLoadResolution(FILE_JBIG, 300, 200), YX_OK);
        EXPECT_EQ(Y_SetLoadResolution(FILE_FPX_JPEG, 300, 200), YX_OK);
        EXPECT_EQ(Y_SetLoadResolution(FILE_BMP, 300, 200), YX_ERR_NOT_AVAILABLE);
        int w = 0, h = 0;
        // BMP has no resolutions; the Photo CD plug-in answers for the
        // thread's choice (Base, 768 x 512, when none was made)
        EXPECT_EQ(Y_GetLoadResolution(FILE_BMP, &w, &h, nullptr), YX_ERR_NOT_AVAILABLE);
        EXPECT_EQ(Y_GetLoadResolution(FILE_PCD, &w, &h, nullptr), YX_OK);
        DIMENSION d[4];
        // Carries the capacity of d into the call.
        uint32_t n = 4;
        EXPECT_EQ(Y_ReadLoadResolutions("/nonexistent", d, &n, nullptr), 0);
        EXPECT_EQ(Y_GetPCDResolution("/nonexistent", nullptr), YX_ERR_PARAMETER);
    });
}

TEST(FormatOptions, SaveResolutionList) {
    OnNewThread([] {
        const DIMENSION three[3] = {{100, 50}, {200, 100}, {400, 200}};
        // A count without a list is refused; null is accepted only together with a count of 0,
        // which empties the list further down.
        EXPECT_EQ(Y_SetSaveResolution(2, nullptr), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_SetSaveResolution(3, three), YX_OK);
        DIMENSION out[5] = {};
        // The count works both ways: it holds the capacity of out on entry and the number of
        // entries on return. Room for 1 of 3 entries fails as a whole instead of copying a part.
        uint32_t n = 1;
        EXPECT_EQ(Y_GetSaveResolution(&n, out), YX_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(out[0].nWidth, 0) << "nothing copied";
        n = 5;
        EXPECT_EQ(Y_GetSaveResolution(&n, out), YX_OK);
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(out[2].nWidth, 400);
        EXPECT_EQ(out[2].nHeight, 200);
        EXPECT_EQ(Y_GetSaveResolution(nullptr, out), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_SetSaveResolution(0, nullptr), YX_OK);
        // Set again because the previous call changed it to 3, and so that the 0 below must have
        // been written by the call.
        n = 5;
        EXPECT_EQ(Y_GetSaveResolution(&n, out), YX_OK);
        EXPECT_EQ(n, 0u);
        Y_SetSaveResolution(3, three); // freed at the thread's end
    });
}

} // namespace
