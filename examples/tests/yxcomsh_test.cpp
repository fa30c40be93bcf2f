// yxcomsh against the test control of yxcomtest.so, registered in a
// temporary registry: members by name, errors with their numbers and texts,
// events as they arrive, a data path waited for.
#include "command_line_util.h"

#include <yx/yxcom.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>

namespace {

class ComShell : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char t[] = "/tmp/yxcomshXXXXXX";
        dir = mkdtemp(t);
        // Set before the control registers itself, so that the registration lands in the temporary
        // folder and not in the user's registry.
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitialize(nullptr);
        void *m = dlopen(YX_COMTEST_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))(), S_OK);
        dlclose(m);
        CoUninitialize();
    }
    void TearDown() override {
        unsetenv("YX_REGISTRY_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string Run(const std::string &args, int *rc) {
        // The arguments go through a shell, so each single-quoted piece reaches yxcomsh as one
        // member line. Standard error is merged in, letting the tests compare errors and values in
        // one text.
        return cltest::Sh("YX_REGISTRY_DIR='" + dir + "' HOME='" + dir + "' " YXCOMSH " " + args + " 2>&1", rc);
    }
    std::string dir;
};

TEST_F(ComShell, RunsMembersByNameAndPrintsEvents) {
    int rc = -1;
    const std::string out = Run("YxCom.TestCtl.1 'Caption' 'Caption = \"two words\"' Caption 'Mode = 2' "
                                "'Level 3 = 41' 'Level 3' 'MoveTo 1 2 30 40' 'RaiseError 0x800A0001 \"oops\"' "
                                "BackColor",
                                &rc);
    EXPECT_EQ(rc, 0) << out;
    // Assignments print nothing themselves; the events they raise do, in command order. BackColor
    // is a signed 32-bit value: 0x80000005 reads as -2147483643.
    EXPECT_EQ(out, "Caption = \"Test\"\n"
                   "Caption = \"two words\"\n"
                   "event ModeChanged(2)\n"
                   "Level = 41\n"
                   "MoveTo = True\n"
                   "event Error(1, \"oops\", 0x800A0001, \"YxCom.TestCtl\", \"\", 0, False)\n"
                   "BackColor = -2147483643\n");
}

TEST_F(ComShell, FailuresSayWhyAndSetTheStatus) {
    int rc = -1;
    std::string out = Run("YxCom.TestCtl.1 'Mode = 9' 'Level 7' 'NoSuchMember' 'Mode = 1 2' Mode", &rc);
    EXPECT_EQ(rc, 1);
    // A failing line does not stop the ones after it, though the exit status becomes 1. The final
    // Mode = 0 also shows that neither rejected assignment changed the property.
    EXPECT_EQ(out, "error Mode = 9: 0x800A017C Invalid property value\n"
                   "error Level 7: 0x800A017D Invalid property array index\n"
                   "error NoSuchMember: 0x80020006\n"
                   "error Mode = 1 2: one value after '='\n"
                   "Mode = 0\n");
    // Status 2 marks a run that never got to the members: a control that cannot be created, or no
    // arguments.
    out = Run("No.Such.Control 'Mode'", &rc);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(out.find("cannot create No.Such.Control"), std::string::npos) << out;
    out = Run("", &rc);
    EXPECT_EQ(rc, 2);
}

TEST_F(ComShell, WaitsForADataPath) {
    const std::string file = dir + "/data.bin";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before yxcomsh opens it.
    std::ofstream(file, std::ios::binary) << std::string(70000, 'x');
    int rc = -1;
    const std::string out = Run("YxCom.TestCtl.1 'DataPath = \"" + file + "\"' wait DataSize", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("event ReadyStateChange(1)\n"), std::string::npos) << out;
    // These three lines must follow each other directly, which shows that DataSize is read only
    // after the final state change. The first event is searched separately, leaving open what
    // comes in between.
    EXPECT_NE(out.find("event DataArrived(0, True)\nevent ReadyStateChange(4)\nDataSize = 70000\n"), std::string::npos)
        << out;
}

} // namespace
