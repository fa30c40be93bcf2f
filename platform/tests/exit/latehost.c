/* Loads the platform, then a library that uses it from its destructor, the
 * way an interpreter loads them, and leaves through exit(). */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: latehost PLATFORM MODULE FOLDER\n");
        return 2;
    }
    if (!dlopen(argv[1], RTLD_NOW)) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    void *late = dlopen(argv[2], RTLD_NOW);
    if (!late) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    void (*setFolder)(const char *) = (void (*)(const char *))dlsym(late, "YxLateSetFolder");
    if (!setFolder) return 2;
    setFolder(argv[3]);
    return 0;
}
