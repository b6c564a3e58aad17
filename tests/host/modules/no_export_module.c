/* A library without the module export. */
#include <kebzo/base.h>

KBZ_EXPORT int NotTheExport(void);
int NotTheExport(void) { return 1; }
