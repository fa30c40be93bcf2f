// ISIS acquisition's main call families, over the stand-in driver, with the
// n-th allocation made to fail in turn: every call answers a status, no
// exception leaves it, and the same scan works as before afterwards.
#include <yx/yxfile.h>
#include <yx/yxisis.h>
#include <yx/yxkernel.h>

#include "alloc_picture.h"
#include "fail_alloc.h"
#include "isis_script.h"

#include <cstdlib>
#include <string>

namespace {

TEST(IsisUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    const std::string file = std::string(std::getenv("HOME")) + "/pages.tif";
    auto pages = [](int n) {
        return [n] {
            YxIsisScriptReset();
            YxIsisSetPages(n, 1, YXIS_PAGES_PATTERN);
            YxIsisSetTag(256, 40, 40);
            YxIsisSetTag(257, 20, 20);
        };
    };
    yx::test::RunUnderFailures({
        {"one page",
         [] {
             int st = Y_ISISLoadDriver(nullptr);
             yx::test::Empty page;
             if (st == 1) st = Y_ISISAcquire(nullptr, &page.b, 0);
             Y_ISISUnloadDriver();
             return st;
         },
         {}, pages(1)},
        {"three pages into one file",
         [file] {
             int st = Y_ISISLoadDriver(nullptr);
             int n = 0;
             if (st == 1) st = Y_ISISAcquireMulti(nullptr, file.c_str(), 0, FILE_TIF, 1, &n, nullptr, nullptr);
             Y_ISISUnloadDriver();
             return st;
         },
         [](long st) { return st < 0; }, pages(3)},
    });
}

} // namespace
