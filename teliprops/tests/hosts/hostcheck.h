/* What the C hosts share: their checks, counted in `failures`, and the symbols they must find. */
#pragma once

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static int failures = 0;
#define CHECK(cond, what)                                                                                   \
    do {                                                                                                    \
        if (cond)                                                                                           \
            printf("ok   %s\n", what);                                                                      \
        else {                                                                                              \
            printf("FAIL %s\n", what);                                                                      \
            ++failures;                                                                                     \
        }                                                                                                   \
    } while (0)

/* A symbol of the library, or the end of the host: without it there is nothing to check. */
static void *need(void *lib, const char *name)
{
    void *p = dlsym(lib, name);
    if (!p) {
        fprintf(stderr, "missing %s\n", name);
        exit(2);
    }
    return p;
}
