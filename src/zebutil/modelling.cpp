// MT2DRESPONSE, RHOPLUS, MTCOMP, KQMAGNET: not provided in this build.
// They are exported under both names with their slot counts so that callers bound to them load;
// each returns at once, reading no argument and writing no output (zebutil_modelling.h).
#include "zebutil_modelling.h"

ZEB_API void MT2DRESPONSE(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*) {}
ZEB_DECORATED(MT2DRESPONSE, 40);

ZEB_API void RHOPLUS(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                     void*, void*) {}
ZEB_DECORATED(RHOPLUS, 52);

ZEB_API void MTCOMP(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                    void*) {}
ZEB_DECORATED(MTCOMP, 48);

ZEB_API void KQMAGNET(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                      void*, void*, void*, void*, void*) {}
ZEB_DECORATED(KQMAGNET, 64);
