/* Protocol-2 objects of the loader's tests, one per SHAPE: sound ones
   that say when they are shut down, and hostile ones the loader refuses. */
#include <stddef.h>
#include <string.h>

#include "vzext.h"

__attribute__((unused)) static int area(ExtensionApi *api, int nargin, int nargout) {
  (void)nargin;
  (void)nargout;
  return api->ExtPushScalar(api, 6, 0);
}

__attribute__((unused)) static int say(ExtensionApi *api, int nargin, int nargout) {
  (void)nargin;
  (void)nargout;
  return api->ExtPushScalar(api, SHAPE, 0);
}

/* Asks how many columns of three doubles fit, then pushes that many: the
   block's whole room. */
__attribute__((unused)) static int fit_columns(ExtensionApi *api, int nargin, int nargout) {
  int32_t dims[2] = {3, -1};
  void *data = NULL;
  (void)nargin;
  (void)nargout;
  if (!api->ExtPushArray(api, 2, dims, 8, VZ_KIND_REAL, &data) || api->pushed != 0) return 0;
  if (dims[1] <= 0) return 0;
  return api->ExtPushArray(api, 2, dims, 8, VZ_KIND_REAL, &data);
}

/* Takes all but 8 bytes of the scratch block, then pushes more than 8
   bytes: the push would overwrite the scratch memory and fails. */
__attribute__((unused)) static int scratch_clash(ExtensionApi *api, int nargin, int nargout) {
  double *re = NULL;
  (void)nargin;
  (void)nargout;
  if (api->ExtAllocScratch(api, api->scratchSize - 8) == NULL) return 0;
  return api->ExtPushRealMatrix(api, 1, 4, &re, NULL);
}

/* Pushes nothing. */
__attribute__((unused)) static int nothing(ExtensionApi *api, int nargin, int nargout) {
  (void)api;
  (void)nargin;
  (void)nargout;
  return 1;
}

/* Answers 1 when its table is as fresh as a call's table must be, then
   spoils it: a later call handed the same table would answer 0. */
__attribute__((unused)) static int fresh_table(ExtensionApi *api, int nargin, int nargout) {
  int (*push)(ExtensionApi *, double, double) = api->ExtPushScalar;
  const int fresh = api->version == 62 && api->version2 == 62 && api->nargin == nargin && api->nargout == nargout &&
                    api->pushed == 0 && api->error == 0 && api->stringLength == -1 && api->scratchBase != NULL &&
                    api->ExtGetScalar != NULL && api->ExtPushScalar != NULL && api->ExtReverseResults != NULL;
  api->version = 0;
  api->version2 = 0;
  api->error = 77;
  api->ExtGetScalar = NULL;
  api->ExtPushScalar = NULL;
  api->ExtReverseResults = NULL;
  return push(api, fresh, 0);
}

/* spread(a, b): reads a, pushes a row of three, then reads both arguments
   again from below it and answers [a, b, a + b]. */
__attribute__((unused)) static int spread(ExtensionApi *api, int nargin, int nargout) {
  double a = 0, *row = NULL;
  (void)nargin;
  (void)nargout;
  if (!api->ExtGetScalar(api, 1, &a, NULL) || !api->ExtPushRealMatrix(api, 1, 3, &row, NULL)) return 0;
  if (!api->ExtGetScalar(api, 1, &row[0], NULL) || !api->ExtGetScalar(api, 2, &row[1], NULL)) return 0;
  row[2] = a + row[1];
  return 1;
}

#if SHAPE == 1 /* a sound library: a function and a method */
static ExtensionFunctionInfo entries[] = {{"area", area, 0, 0, 1, 1},
                                    {"<draw", say, 1, 1, 0, 0},
                                    {"fit_columns", fit_columns, 0, 0, 0, 1},
                                    {"nothing", nothing, 0, 0, 0, 1},
                                    {"scratch_clash", scratch_clash, 0, 0, 0, 1}};
#elif SHAPE == 2 /* installs nothing */
static ExtensionFunctionInfo entries[] = {{"unused", area, 0, 0, 0, 1}};
#elif SHAPE == 3 /* a name that fills its 32 bytes */
static ExtensionFunctionInfo entries[] = {{"area", area, 0, 0, 0, 1}, {"abcdefghijklmnopqrstuvwxyzabcdef", area, 0, 0, 0, 1}};
#elif SHAPE == 4 /* more inputs at least than at most */
static ExtensionFunctionInfo entries[] = {{"area", area, 3, 2, 0, 1}};
#elif SHAPE == 5 /* an empty name, which would end the table */
static ExtensionFunctionInfo entries[] = {{"area", area, 0, 0, 0, 1}, {"", area, 0, 0, 0, 1}};
#elif SHAPE == 6 /* a function that is not there */
static ExtensionFunctionInfo entries[] = {{"area", NULL, 0, 0, 0, 1}};
#elif SHAPE == 7 /* a second sound library */
static ExtensionFunctionInfo entries[] = {{"second", say, 0, 0, 0, 1}};
#elif SHAPE == 9 /* functions that look at their table and their arguments */
static ExtensionFunctionInfo entries[] = {{"fresh_table", fresh_table, 0, 3, 0, 1}, {"spread", spread, 2, 2, 0, 1}};
#elif SHAPE == 8 /* more entries than the table holds */
static ExtensionFunctionInfo entries[300];
#endif

int InstallFn(ExtensionApi *api, ExtensionFunctionInfo **out) {
  (void)api;
#if SHAPE == 8
  for (int i = 0; i < 300; ++i) {
    entries[i].name[0] = 'f';
    entries[i].name[1] = (char)('a' + i / 26 % 26);
    entries[i].name[2] = (char)('a' + i % 26);
    entries[i].name[3] = (char)('0' + i / 676);
    entries[i].function = say;
    entries[i].maxOutputs = 1;
  }
#endif
  *out = entries;
#if SHAPE == 2
  return 0;
#else
  return (int)(sizeof entries / sizeof entries[0]);
#endif
}

void ShutdownFn(ExtensionApi *api) {
  char text[32] = "shutdown ";
  text[9] = (char)('0' + SHAPE);
  api->ExtPrintLine(api, text);
}
