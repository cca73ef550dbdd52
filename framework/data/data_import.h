// framework/data/ moves an application's data in and out; this header is its
// entry. Also here: data_writer.h (data files written back),
// exchange_text.h (the clipboard, drops and instances among themselves),
// embedded_file_records.h (files embedded in an application) and
// state_image.h (the whole framework saved and restored).
//
// The import of an application's data: a data text (a data file, or the
// data section of the VZ file) given to a started instance. An application
// with an "input" handler reads the text itself from its descriptor;
// otherwise the text runs as the body of a generated function whose outputs
// are the application's dumpable variables and the standard values of the
// figure's layout, which then go to the variables and to the builtins that
// set the layout.
//
// A data text is outside input and its text is code: the generated function
// always runs sandboxed, whatever the instance's own state, so that files,
// URLs and privileged builtins answer 403 and a data file that arrives alone
// can do nothing but assign values.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// The generated function's name in the base library; it never outlives an
// import.
inline constexpr char kDataFunctionName[] = "_d_";

// One import of the text: the "input" handler, or the generated function
// built, run and removed again. Nothing in one import moves the block, so
// the text may lie in it. A memory status is returned for the caller to grow and
// repeat; results are applied only after a whole run, so that a repeat is
// safe.
int ImportDataText(FrameworkContext** holder, int32_t instance, const char* text, int32_t length);
// The instance's data record, imported until it succeeds or fails for a
// reason other than room (the block grows in between); 0 without one.
int ImportInstanceData(FrameworkContext** holder, int32_t instance);
// Defines the generated function under `name` in `library`; its text is
// written after the last record or into plot memory (10006, for the
// records area to grow, when neither holds it). A text that does not compile answers the compiler's error and
// leaves the function table as it was.
int BuildDataFunction(FrameworkContext* ctx, int32_t instance, int library, const char* name, const char* text,
                      int32_t length);
// Runs the function, sandboxed, and applies its results; 0 when it is not
// defined. With `remove` it is taken out of the function table on every path.
int RunDataFunction(FrameworkContext** holder, int32_t instance, const char* name, bool remove);

}  // namespace oxe
