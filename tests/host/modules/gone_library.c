/* A shared library that a test module links against and that the tests keep out of the loader's reach. */
int kbz_test_gone_value(void);
int kbz_test_gone_value(void) { return 1; }
