/* The automation oracle: oleaut_cases.c run against Wine's oleaut32 (built
 * with the MinGW cross compiler, run by wine64; see make-com-tables).
 * Prints the table named on the command line. */
#define COBJMACROS
#include <windows.h>
#include <oleauto.h>

#include "oleaut_cases.c"

static void emit(const char *line, void *ctx) {
    (void)ctx;
    printf("%s\n", line);
}

int main(int argc, char **argv) {
    if (argc < 2 || !oa_run(argv[1], emit, NULL)) return 2;
    return 0;
}
