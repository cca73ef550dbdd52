/* Protocol-1 objects of the loader's tests, one per SHAPE: a sound table,
   and the hostile tables and versions the loader refuses. */
#include <stddef.h>

#include "vzext.h"

typedef int (*WriteFn)(VzInterp *ctx, int fd, const char *bytes, int length);

__attribute__((unused)) static int twice(VzInterp *ctx, int nargin, int nargout, intptr_t selector) {
  (void)ctx;
  (void)nargin;
  (void)nargout;
  (void)selector;
  return 0;
}

#if SHAPE == 4 /* no terminator within 4096 records */
static ExtFunctionRecord table[4100];
#else
static ExtFunctionRecord table[] = {
#if SHAPE == 1 || SHAPE == 2 || SHAPE == 3
    {twice, 0, 0, "p1_twice", 1, 1, 0, 1},
#elif SHAPE == 5 /* a name that fills its 32 bytes */
    {twice, 0, 0, {'a','b','c','d','e','f','g','h','a','b','c','d','e','f','g','h',
                   'a','b','c','d','e','f','g','h','a','b','c','d','e','f','g','h'}, 1, 1, 0, 1},
#elif SHAPE == 6 /* fewer outputs at most than at least */
    {twice, 0, 0, "p1_twice", 1, 1, 2, 1},
#elif SHAPE == 7 /* a class word beyond the engine's */
    {twice, 0, 200, "p1_twice", 1, 1, 0, 1},
#endif
    {NULL, 0, 0, "", 0, 0, 0, 0},
};
#endif

int GetOXEExtensionsVersion(void) {
#if SHAPE == 2 || SHAPE == 3
  return 59999;
#else
  return VZEXT_PROTOCOL1_VERSION;
#endif
}

void InstallOXEExtensions(void *ctx, int code, const ExtFunctionRecord **out) {
  (void)ctx;
  (void)code;
#if SHAPE == 4
  for (int i = 0; i < 4100; ++i) {
    table[i].name[0] = 'x';
    table[i].maxInputs = 1;
  }
#endif
  *out = table;
}

void ShutdownOXEExtensions(void *ctx) {
  static const char text[] = "p1 shutdown\n";
  ((WriteFn)((const EngineApi *)ctx)->slot[VZ_API_WriteToFd])((VzInterp *)ctx, 1, text, (int)sizeof text - 1);
}

#if SHAPE == 3 /* another version, but the simple entry point is there */
static int area(ExtensionApi *api, int nargin, int nargout) {
  (void)nargin;
  (void)nargout;
  return api->ExtPushScalar(api, 3, 0);
}
static ExtensionFunctionInfo entries[] = {{"p1_as_p2", area, 0, 0, 0, 1}};
int InstallFn(ExtensionApi *api, ExtensionFunctionInfo **out) {
  (void)api;
  *out = entries;
  return 1;
}
#endif
