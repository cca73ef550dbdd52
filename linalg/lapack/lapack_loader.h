// The distribution's LAPACK and BLAS, opened when the first routine is
// called (the routines of lapack_interface.h are defined in front of it).
#pragma once

namespace oxe::lapack {

// The library's own routine of that name, the library opened if it is not
// yet; the program stops with a message when either is missing.
void* LapackLibraryRoutine(const char* name);

}  // namespace oxe::lapack
