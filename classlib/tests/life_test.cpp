// The error list lives from the first YBase object to the last, and the last
// one releases a use of every library: a program of its own, since that
// release leaves the counts of libraries never loaded at -1.
#include <yx/yxclasslib.h>
#include "keep_mapped.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The list lives from the first object to the last; the last one releases a
// use of every library.
TEST(ErrorListLife, TheLastObjectFreesTheListAndReleasesTheLibraries) {
    ASSERT_EQ(YBase::m_nInstanceCounter, 0);
    EXPECT_EQ(YBase::m_hErrorList, nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), 0);
    EXPECT_EQ(YBase::GetErrorsNumber(), 0u);
    EXPECT_EQ(YBase::GetErrorListDepth(), 0u);
    EXPECT_EQ(YBase::SetErrorListDepth(3), 0u);
    YBase::RecordError(-5); // no list: nothing happens
    EXPECT_EQ(YBase::DisplayError(nullptr, -5), 0);
    {
        std::optional<YBase> a;
        a.emplace();
        EXPECT_NE(YBase::m_hErrorList, nullptr);
        EXPECT_EQ(YBase::GetErrorFromList(0), 1);
        YBase::LoadLibraries(YL_KERNEL);
        YBase::LoadLibraries(YL_FILE);
        YBase::LoadLibraries(YL_FILE);
        {
            YBase b;
            EXPECT_EQ(YBase::m_nInstanceCounter, 2);
        }
        EXPECT_EQ(YBase::GetLoadedLibraries(), YL_KERNEL | YL_FILE);
        a.reset();
    }
    EXPECT_EQ(YBase::m_nInstanceCounter, 0);
    EXPECT_EQ(YBase::m_hErrorList, nullptr);
    EXPECT_EQ(YBase::m_pnErrorList, nullptr);
    // the kernel loaded once is freed, the file engine loaded twice stays
    EXPECT_EQ(YBase::GetLoadedLibraries(), YL_FILE);
    EXPECT_EQ(_pY_AccessBitmap, nullptr);
    YBase::UnloadLibraries(YL_FILE);
    EXPECT_EQ(YBase::GetLoadedLibraries(), 0UL);
}

} // namespace
