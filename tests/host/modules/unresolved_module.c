/* A module that calls a function no library provides: the loader refuses it when it binds every symbol. */
#include <kebzo/kebzo.h>

KBZ_EXPORT ModuleRecord* KP_GetInterface(void);
int kbz_test_function_nobody_defines(void);

static ModuleRecord s_record;

ModuleRecord* KP_GetInterface(void) {
  s_record.version = (float)kbz_test_function_nobody_defines();
  return &s_record;
}
