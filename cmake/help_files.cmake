# Writes the runners' help files into OUTPUT_DIR: OXE.hlp, a title line
# followed by the help texts PARTS (a |-list, joined in the order given),
# and for each of LIBRARIES (a |-list) a help file of a title line only, so
# that help on a builtin of that library goes on to OXE.hlp.
string(REPLACE "|" ";" PARTS "${PARTS}")
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
file(WRITE "${OUTPUT_DIR}/OXE.hlp.new" "Help on the builtin functions\n")
foreach(part IN LISTS PARTS)
  file(READ "${part}" text)
  file(APPEND "${OUTPUT_DIR}/OXE.hlp.new" "${text}")
endforeach()
file(RENAME "${OUTPUT_DIR}/OXE.hlp.new" "${OUTPUT_DIR}/OXE.hlp")
foreach(library IN LISTS LIBRARIES)
  file(WRITE "${OUTPUT_DIR}/${library}.hlp" "Help on the ${library} builtins: see OXE.hlp\n")
endforeach()
