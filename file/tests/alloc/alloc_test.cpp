// The file engine's main call families, through its plug-ins, with the n-th
// allocation made to fail in turn: every call answers a status, no exception
// leaves it, and the same call works as before afterwards.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplugin.h>

#include "alloc_picture.h"
#include "fail_alloc.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using yx::test::Empty;
using yx::test::Picture;

// The picture saved in a format, as the bytes of the file.
std::vector<uint8_t> Encoded(int format, int bits, int q) {
    // These locals are the whole state of a save: h and size are filled by the engine, and bytes
    // stays empty unless the save succeeds, which is how the caller learns of a failure.
    Picture p(24, 29, 19);
    HGLOBAL h = nullptr;
    uint32_t size = 0;
    std::vector<uint8_t> bytes;
    // Success is exactly 1. On any other status the empty vector goes back, and the test's
    // ASSERT_FALSE stops before a load is built on no data.
    if (Y_SaveBitmapMemory(&h, &p.b, format, bits, q, &size, nullptr) == 1) {
        const auto *q = static_cast<const uint8_t *>(GlobalLock(h));
        // The length comes from the save's own count, since a global block may be larger than what
        // was asked for. The copy is made before the unlock because the pointer holds only while
        // the block is locked.
        bytes.assign(q, q + size);
        GlobalUnlock(h);
    }
    // Outside the success branch, so a block left behind by a failed save is freed too.
    if (h) GlobalFree(h);
    return bytes;
}

// One row yields four families: save, load, information and feed load. The last three work on the
// bytes that Encoded makes from the same row.
struct Format {
    const char *name;
    int format, bits, q;
};
// GIF is the only row at 8 bits, as the format holds no more than 256 colours in a palette.
const Format kFormats[] = {
    {"CMP", FILE_CMP, 24, 2}, {"TIFF LZW", FILE_TIFLZW, 24, 0}, {"GIF", FILE_GIF, 8, 0},
    {"BMP", FILE_BMP, 24, 0}, {"PCX", FILE_PCX, 24, 0},         {"PPM", FILE_PPM_BINARY, 24, 0},
};

// Any status but success: the engine may give the plug-in's answer.
bool AnyFailure(long st) { return st <= 0; }

// Six formats with four families each, and two on files, give 26 families. Each lambda makes its
// own bitmaps and handles, so one run leaves no object for the next to depend on.
TEST(FileEngineUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    std::vector<yx::test::AllocFamily> families;
    for (const Format &f : kFormats) {
        families.push_back({std::string("save ") + f.name,
                            [f] {
                                // Built inside the lambda, so the picture's own allocations are
                                // among those that can fail.
                                Picture p(24, 29, 19);
                                HGLOBAL h = nullptr;
                                uint32_t size = 0;
                                // A picture that could not be made answers with its own status,
                                // and the save is not tried on it.
                                const int st = p.status != 1 ? p.status
                                                             : Y_SaveBitmapMemory(&h, &p.b, f.format, f.bits, f.q,
                                                                                  &size, nullptr);
                                if (h) GlobalFree(h);
                                return st;
                            },
                            AnyFailure});
        // Encoded while the list is being built, before RunUnderFailures starts, so the input is
        // whole. The lambdas below keep their own copy, as this vector ends with the loop pass.
        const std::vector<uint8_t> bytes = Encoded(f.format, f.bits, f.q);
        ASSERT_FALSE(bytes.empty()) << f.name;
        families.push_back({std::string("load ") + f.name,
                            [bytes] {
                                Empty b;
                                const int st = Y_LoadBitmapMemory(bytes.data(), &b.b, 0, 0,
                                                                  static_cast<uint32_t>(bytes.size()), nullptr,
                                                                  nullptr);
                                return st;
                            },
                            AnyFailure});
        families.push_back({std::string("information of ") + f.name,
                            [bytes] {
                                struct_file_information info{};
                                return Y_FileInfoMemory(bytes.data(), &info, static_cast<uint32_t>(bytes.size()), 0,
                                                        nullptr);
                            },
                            AnyFailure});
        families.push_back({std::string("feed load of ") + f.name,
                            [bytes] {
                                Empty b;
                                HFEEDLOAD feed = nullptr;
                                int st = Y_StartFeedLoad(&b.b, 0, 0, 0, nullptr, nullptr, &feed, nullptr, nullptr);
                                // Pieces of 97 bytes, the last one shorter: 200 bytes would go as
                                // 97, 97 and 6. A start or feed that answers anything but 1 ends
                                // the loop.
                                for (size_t at = 0; st == 1 && at < bytes.size(); at += 97)
                                    st = Y_FeedLoad(feed, bytes.data() + at,
                                                    static_cast<uint32_t>(std::min<size_t>(97, bytes.size() - at)));
                                // A handle is stopped even after a failed feed, because the stop
                                // is what ends the load. Without a handle there is nothing to stop
                                // and the start's status stands in.
                                const int stop = feed ? Y_StopFeedLoad(feed) : st;
                                // The earliest failure wins; the stop's answer counts only when
                                // every feed went through.
                                return st != 1 ? st : stop;
                            },
                            AnyFailure});
    }
    const std::string pages = std::string(std::getenv("HOME")) + "/pages.tif";
    const std::string bmp = std::string(std::getenv("HOME")) + "/converted.bmp";
    // Placed before the convert family, which reads the pages.tif written here.
    families.push_back({"pages saved and loaded as a list",
                        [pages] {
                            HBITMAPLIST list = nullptr;
                            int st = yx::test::ListOfPictures(&list, 3, 24, 29, 19);
                            if (st == 1) st = Y_SaveBitmapList(pages.c_str(), list, FILE_TIFLZW, 24, 0, nullptr);
                            // Destroyed whatever the save answered, and st is left alone so that
                            // an earlier failure still reaches the return.
                            if (list) Y_DestroyBitmapList(list);
                            HBITMAPLIST back = nullptr;
                            // Skipped after a failed save; otherwise a pages.tif from an earlier
                            // run could load and hide the failure.
                            if (st == 1) st = Y_LoadBitmapList(pages.c_str(), &back, 0, 0, nullptr, nullptr);
                            if (back) Y_DestroyBitmapList(back);
                            return st;
                        },
                        AnyFailure});
    families.push_back({"convert",
                        [pages, bmp] {
                            return Y_FileConvert(pages.c_str(), bmp.c_str(), FILE_BMP, 0, 0, 24, 0, nullptr, nullptr,
                                                 nullptr);
                        },
                        AnyFailure});
    // The lambdas are handed over only here; everything above just collects them.
    yx::test::RunUnderFailures(families);
}

} // namespace
