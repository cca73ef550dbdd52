# Compiling the floors' libraries, the Qt files of the shell and the test
# programs in batches. Such a file spends much of its compile time reading
# the same headers (the engine's, the standard library's, Qt, GoogleTest)
# and less on its own code; a batch of files compiled as one unit reads
# them once. Each file stays a file of its own for the messages
# (its name and lines) and for the next engineer; a batch only changes how
# many compiler runs there are.
#
# A batch joins its files in one unit, so two files of a batched target may
# not define the same name in their anonymous namespaces or as statics (a
# helper two files share lives once in a header; two different things get
# names that tell them apart), a file-local name may not hide or collide
# with a name of the namespace another file declares, and a file may not
# lean on another's includes or leave a macro or a "using namespace" behind:
# the files after it would see those names, and one of their own would hide
# the opened one. Within a batch, globals are initialised in file order, as
# they are not across units: no global's initialiser may read another
# file's global.
# -DOXE_BATCHED_SOURCES=OFF compiles every file alone, which shows a file
# that leans on another. The compiler also gives two literals of the same
# bytes one constant whatever their types, aligned for the first: a "\0" of
# one file makes the u"" of another odd-aligned.
option(OXE_BATCHED_SOURCES "Compile the floors, the shell's Qt files and the test programs in batches" ON)
# Which files share a batch moves as files come and go; OXE_BATCH_SIZE=0
# puts all of a target's files in one batch, which shows every clash that
# some later grouping could meet.
set(OXE_BATCH_SIZE 8 CACHE STRING "Files per batch of a batched target (0: one batch)")

# oxe_batched_sources(TARGET...): the targets' sources are compiled in
# batches of OXE_BATCH_SIZE files.
function(oxe_batched_sources)
  if(OXE_BATCHED_SOURCES)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OXE_BATCH_SIZE})
  endif()
endfunction()
