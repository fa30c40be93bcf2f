/* Preloaded into the network examples by a test: the machine's own name is
   one that resolves nowhere, whatever the machine (no namespaces needed). */
#include <stddef.h>
#include <string.h>

int gethostname(char *name, size_t len) {
    static const char kName[] = "yx-nowhere.invalid";
    if (len == 0) return -1;
    strncpy(name, kName, len);
    name[len - 1] = '\0';
    return 0;
}
