// Vector loads with no vector kernel beside the engine: refused, and refused
// for good, even once the library turns up.
#include "isolated_engine.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(VectorKernelAbsent, EveryVectorLoadIsRefusedForTheRestOfTheProcess) {
    yxtest::Engine e;
    e.Open({});
    auto load = reinterpret_cast<decltype(&Y_VecLoadFile)>(dlsym(e.file, "Y_VecLoadFile"));
    auto save = reinterpret_cast<decltype(&Y_VecSaveFile)>(dlsym(e.file, "Y_VecSaveFile"));
    ASSERT_TRUE(load && save);
    _VECTORHANDLE v{};
    EXPECT_EQ(load("/nonexistent.vec", &v, nullptr, nullptr), YX_ERR_NO_VECTOR_KERNEL);
    fs::copy_file(fs::path(YX_OUT_DIR) / "libyxveckernel.so", e.folder / "libyxveckernel.so");
    EXPECT_EQ(load("/nonexistent.vec", &v, nullptr, nullptr), YX_ERR_NO_VECTOR_KERNEL);
    EXPECT_FALSE(e.IsLoaded("libyxveckernel.so"));
    // saving needs no vector kernel; without the plug-in it is not available
    EXPECT_EQ(save((e.folder / "x.plt").c_str(), &v, FILE_PLT, nullptr), YX_ERR_NOT_AVAILABLE);
}

} // namespace
