/* A shared object with none of the loader's entry points. */
int NotAnExtension(void) { return 1; }
