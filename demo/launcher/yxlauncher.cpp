// yxlauncher: hands its command line to the shell's "open" and exits.
#include <yx/yxplatform.h>

#include <string>

#include "icon101.h"

// The icon resource, kept in the program as the only data of its own.
extern "C" __attribute__((used)) const unsigned char *const yxlauncher_icon_101 = yxlauncher::kIcon101;

namespace {

// The text after the program's name, as the system's run time gives it to
// the entry: the words joined by single blanks, nothing unquoted or split.
std::string CommandTail(int argc, char **argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

int LauncherMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int show) {
    // The shell's answer is not looked at: the launcher reports nothing.
    (void)ShellExecuteA(nullptr, "Open", cmdLine, nullptr, nullptr, show);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::string tail = CommandTail(argc, argv);
    // There is no minimised start here: the show mode is the normal one.
    return LauncherMain(nullptr, nullptr, tail.data(), SW_SHOWNORMAL);
}
