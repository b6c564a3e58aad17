/* A module that needs a shared library the loader cannot find (libkbz_test_gone.so). */
#include <kebzo/kebzo.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);
int kbz_test_gone_value(void);

static ModuleRecord s_record;

ModuleRecord* KP_GetInterface(void) {
  s_record.version = (float)kbz_test_gone_value();
  return &s_record;
}
