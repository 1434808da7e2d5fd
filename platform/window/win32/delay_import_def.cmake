# Writes a module-definition file for DLL that lists every function the
# toolchain's import library IMPORT_LIBRARY names, read with NM; dlltool
# makes the delay-load import library from it.
#
#   cmake -DNM=... -DIMPORT_LIBRARY=... -DDLL=user32.dll -DDEF=out.def -P delay_import_def.cmake
execute_process(COMMAND ${NM} ${IMPORT_LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${IMPORT_LIBRARY}")
endif()
string(REGEX MATCHALL "I __imp_[A-Za-z0-9_@?$]+" imports "${symbols}")
list(TRANSFORM imports REPLACE "^I __imp_" "  ")
list(REMOVE_DUPLICATES imports)
list(JOIN imports "\n" exports)
file(WRITE ${DEF} "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
