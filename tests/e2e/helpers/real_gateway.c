/* A stand-in for a real gateway library, for the rehearsal tests: a tool
   that loads it leaves a marker file (named by QK_REAL_GATEWAY_MARKER, else
   REAL-GATEWAY-LOADED in its working folder) and aborts at once, before a
   single call could reach a scale. It exports nothing. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void loaded(void) {
    const char* name = getenv("QK_REAL_GATEWAY_MARKER");
    FILE* f = fopen(name && *name ? name : "REAL-GATEWAY-LOADED", "w");
    if (f) {
        fputs("the real gateway library was loaded\n", f);
        fclose(f);
    }
    abort();
}
