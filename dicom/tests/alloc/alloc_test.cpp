// The DICOM engine's main call families with the n-th allocation made to fail
// in turn: every call answers (DICOM_ERROR_MEMORY or another code of its
// own, never an exception), and the same call works as before afterwards.
#include <yx/yxdic.h>
#include <yx/yxkernel.h>

#include "alloc_picture.h"
#include "fail_alloc.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using yx::test::Empty;
using yx::test::Picture;

// A secondary-capture data set holding two frames, freed however the call ends.
struct DataSet {
    // Null when the create call failed. The destructor tests for that, so a half-built object can
    // still be destroyed.
    HDICOMDS ds;
    // Holds the first failure met while building. Callers must check it before they use ds.
    uint16_t status = DICOM_SUCCESS;
    // Builds in three steps: create the handle, initialise it, insert two frames. A constructor
    // cannot return a code, so each step leaves its outcome in status and the next one runs only
    // after success.
    explicit DataSet(uint16_t compression, int bits) : ds(Y_DicomCreateDS(nullptr)) {
        if (!ds) {
            status = DICOM_ERROR_MEMORY;
            return;
        }
        status = Y_DicomInitDS(ds, DICOM_CLASS_SC_IMAGE_STORAGE, 0);
        // The pixel layout follows from the depth: 24 bits are stored as RGB, the 8-bit kinds as
        // MONOCHROME2.
        const uint16_t photometric = bits == 24 ? DICOM_IMAGE_PHOTOMETRIC_RGB : DICOM_IMAGE_PHOTOMETRIC_MONOCHROME2;
        for (uint32_t k = 0; status == DICOM_SUCCESS && k < 2; ++k) {
            Picture p(bits == 24 ? 24 : 8, 37, 21);
            // Picture reports success as 1, unlike the DICOM codes, so its failure is translated
            // here. Returning early still completes the object, so the destructor runs and frees
            // ds.
            if (p.status != 1) {
                status = DICOM_ERROR_MEMORY;
                return;
            }
            status = Y_DicomInsertImage(ds, nullptr, &p.b, k, compression, photometric, bits, 0, nullptr, nullptr);
        }
    }
    ~DataSet() {
        if (ds) Y_DicomFreeDS(ds);
    }
};

// Accepts whichever failure code a call chooses. A family is not tied to DICOM_ERROR_MEMORY, since
// a failed allocation may surface as another status.
bool AnyError(long st) { return st != DICOM_SUCCESS; }

TEST(DicomUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    const std::string home = std::getenv("HOME");
    std::vector<yx::test::AllocFamily> families;
    const struct {
        const char *name;
        uint16_t compression;
        int bits;
    } kinds[] = {{"native", DICOM_IMAGE_COMPRESSION_NONE, 8},
                 {"run-length", DICOM_IMAGE_COMPRESSION_RLE, 24},
                 {"lossless JPEG", DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS, 8}};
    // The lambda built in each pass runs after the loop has ended, so it takes compression, bits
    // and the file name as copies and not as references to loop variables.
    for (const auto &[name, compression, bits] : kinds) {
        // One file per kind, named after it, so the families do not overwrite each other's output.
        const std::string file = home + "/" + name + ".dcm";
        {
            const std::string what = std::string(name) + " " + std::to_string(bits) + "-bit";
            families.push_back({"frames stored, saved, loaded and read back, " + what,
                                [c = compression, bits = bits, file] {
                                    // Declared outside the inner block because the load below
                                    // reuses it after the source data set is gone.
                                    uint16_t st;
                                    {
                                        // The inner block frees the source data set before the
                                        // file is loaded, so what is read back comes from the file
                                        // and both sets are not held at once.
                                        DataSet d(c, bits);
                                        if (d.status != DICOM_SUCCESS) return d.status;
                                        st = Y_DicomSaveDS(d.ds, file.c_str(), DS_METAHEADER_PRESENT);
                                        if (st != DICOM_SUCCESS) return st;
                                    }
                                    HDICOMDS back = Y_DicomCreateDS(nullptr);
                                    // The cast is needed because a lambda with several returns
                                    // must deduce one type, and the others return uint16_t.
                                    if (!back) return uint16_t(DICOM_ERROR_MEMORY);
                                    st = Y_DicomLoadDS(back, file.c_str(), 0);
                                    // A failed load skips the loop and a failed frame ends it.
                                    // Both fall through to the one free call below, so back is
                                    // released on every path from here.
                                    for (uint32_t k = 0; st == DICOM_SUCCESS && k < 2; ++k) {
                                        Empty frame;
                                        st = Y_DicomGetImage(back, nullptr, &frame.b, k, 0, 0, nullptr, nullptr);
                                    }
                                    Y_DicomFreeDS(back);
                                    return st;
                                },
                                AnyError});
        }
    }
    families.push_back({"data set copied",
                        [] {
                            DataSet d(DICOM_IMAGE_COMPRESSION_NONE, 8);
                            if (d.status != DICOM_SUCCESS) return d.status;
                            HDICOMDS copy = Y_DicomCreateDS(nullptr);
                            if (!copy) return uint16_t(DICOM_ERROR_MEMORY);
                            // The result is kept in st so that the copy can be freed before
                            // returning, whether or not copying succeeded.
                            const uint16_t st = Y_DicomCopyDS(copy, nullptr, d.ds, nullptr);
                            Y_DicomFreeDS(copy);
                            return st;
                        },
                        AnyError});
    // Nothing has been called up to here: the families are only collected, and this call receives
    // them all.
    yx::test::RunUnderFailures(families);
}

} // namespace
