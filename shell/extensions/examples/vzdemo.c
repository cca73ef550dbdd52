/* vzdemo: an example extension of the simple kind (protocol 2).

   demo_add(a, b)   the sum of two scalars
   demo_three       pushes 1, 2 and 3 (as many outputs as asked, up to 3)
   demo_opts(...)   a structure of options: Tol (1e-3) and MaxIter (100)
                    changed by name and value pairs, after an optional
                    options structure
   demo_line        reads a line of input and answers it
   draw             a method of the library's class: prints a line */
#include <string.h>

#include "vzext.h"

static int demo_add(ExtensionApi *api, int nargin, int nargout) {
  double a = 0, b = 0;
  (void)nargin;
  (void)nargout;
  if (!api->ExtGetScalar(api, 1, &a, NULL) || !api->ExtGetScalar(api, 2, &b, NULL)) return 0;
  return api->ExtPushScalar(api, a + b, 0);
}

static int demo_three(ExtensionApi *api, int nargin, int nargout) {
  (void)nargin;
  (void)nargout;
  return api->ExtPushScalar(api, 1, 0) && api->ExtPushScalar(api, 2, 0) && api->ExtPushScalar(api, 3, 0);
}

static int demo_opts(ExtensionApi *api, int nargin, int nargout) {
  (void)nargout;
  return api->ExtPushEmptyStruct(api) && api->ExtPushScalar(api, 1e-3, 0) && api->ExtAppendField(api, "Tol") &&
         api->ExtPushScalar(api, 100, 0) && api->ExtAppendField(api, "MaxIter") &&
         api->ExtApplyOptionArgs(api, nargin);
}

/* Called first without the line: answers 2 to have one read, and is
   called again with it as the last argument. */
static int demo_line(ExtensionApi *api, int nargin, int nargout) {
  char *line = NULL, *out = NULL;
  int length = 0;
  (void)nargout;
  if (nargin == 0) return 2;
  if (!api->ExtGetString(api, nargin, &line, &length)) return 0;
  if (!api->ExtReserveString(api, length + 5, &out)) return 0;
  memcpy(out, "got ", 4);
  memcpy(out + 4, line, (size_t)length);
  api->stringLength = length + 4;
  return api->ExtCommitString(api);
}

static int draw(ExtensionApi *api, int nargin, int nargout) {
  (void)nargin;
  (void)nargout;
  return api->ExtPrintLine(api, "drawn") == 0;
}

static ExtensionFunctionInfo functions[] = {
    {"demo_add", demo_add, 2, 2, 0, 1},
    {"demo_three", demo_three, 0, 0, 0, 3},
    {"demo_opts", demo_opts, 0, 63, 0, 1},
    {"demo_line", demo_line, 0, 1, 0, 1},
    {"<draw", draw, 1, 1, 0, 0},
};

int InstallFn(ExtensionApi *api, ExtensionFunctionInfo **entries) {
  (void)api;
  *entries = functions;
  return (int)(sizeof functions / sizeof functions[0]);
}
