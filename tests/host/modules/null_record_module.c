/* A module whose export returns no record. */
#include <kebzo/kebzo.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);
ModuleRecord* KP_GetInterface(void) { return 0; }
