/* vzdemo1: an example extension of the engine's own kind (protocol 1): a
   record table whose functions work on the value stack through the
   engine API at the head of the context.

   demo1_twice(x)   twice the scalar x */
#include <stddef.h>

#include "vzext.h"

static int demo1_twice(VzInterp *ctx, int nargin, int nargout, intptr_t selector) {
  double x = 0;
  int status;
  (void)nargout;
  (void)selector;
  if (nargin != 1) return 191;
  status = VZ_SLOT(ctx, VzGetRealScalarArgFn, VZ_API_GetRealScalarArg)(ctx, 0, &x);
  if (status != 0) return status;
  status = VZ_SLOT(ctx, VzPushRealScalarFn, VZ_API_PushRealScalar)(ctx, 2 * x);
  if (status != 0) return status;
  /* The result takes the argument's place. */
  VZ_SLOT(ctx, VzDeleteValuesFn, VZ_API_DeleteValues)(ctx, 1, 1);
  return 0;
}

static const ExtFunctionRecord table[] = {
    {NULL, 0, 0, "@vzdemo1", 0, 0, 0, 0},
    {demo1_twice, 0, 0, "demo1_twice", 1, 1, 0, 1},
    {NULL, 0, 0, "", 0, 0, 0, 0},
};

int GetOXEExtensionsVersion(void) { return VZEXT_PROTOCOL1_VERSION; }

void InstallOXEExtensions(void *ctx, int code, const ExtFunctionRecord **out) {
  (void)ctx;
  (void)code;
  *out = table;
}
