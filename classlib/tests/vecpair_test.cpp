// LoadLibraries makes one Y_VecInit/Y_VecFree pair on every call while the
// vector kernel is loaded. This program runs from a scratch folder that holds
// a link to the class library and a vector kernel that counts its calls.
#include <yx/yxclasslib.h>

#include <gtest/gtest.h>

namespace {

struct Counts {
    int inits = -1, frees = -1;
};

Counts Read() {
    Counts c;
    auto read = reinterpret_cast<void (*)(int *, int *)>(
        reinterpret_cast<void *>(GetProcAddress(YBase::m_hYVKrnDll, "CountVecCalls")));
    if (read) read(&c.inits, &c.frees);
    return c;
}

TEST(VectorPair, EveryCallWhileTheVectorKernelIsLoaded) {
    ASSERT_EQ(YBase::LoadLibraries(YL_VECKERNEL), YL_VECKERNEL);
    Counts c = Read();
    ASSERT_EQ(c.inits, 1) << "the counting kernel was not the one loaded";
    EXPECT_EQ(c.frees, 1);
    // other bits, the vector kernel already loaded: one more pair each time
    EXPECT_EQ(YBase::LoadLibraries(YL_FILE) & YL_VECKERNEL, YL_VECKERNEL);
    c = Read();
    EXPECT_EQ(c.inits, 2);
    EXPECT_EQ(c.frees, 2);
    YBase::LoadLibraries(0);
    EXPECT_EQ(Read().inits, 3);
    // the stand-in exports only the pair: every other cell stays empty
    EXPECT_EQ(_pY_VecCopy, nullptr);
    EXPECT_NE(_pY_VecInit, nullptr);
    YBase::UnloadLibraries(YL_FILE);
    YBase::UnloadLibraries(YL_VECKERNEL);
    EXPECT_EQ(YBase::GetLoadedLibraries(), 0UL);
    EXPECT_EQ(_pY_VecInit, nullptr);
}

} // namespace
