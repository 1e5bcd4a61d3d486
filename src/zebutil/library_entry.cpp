// Loading the library needs no set-up: there are no thread notifications to turn off on this
// platform, and all working storage is static and zero-initialised.
#include "zebutil_export.h"
