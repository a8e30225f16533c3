# korvel-write-tables rewrites the compiled tables from the engine's own: the output must be the
# committed source byte for byte (but for its first line, the note), so that a fit laid over the
# compiled tables keeps every entry it does not replace (the move-ordering weights and the other
# rules' sets).
execute_process(COMMAND ${WRITER} source ${OUTPUT} --compiled --note "round trip" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "korvel-write-tables failed: ${status}")
endif()
file(READ ${SOURCE} committed)
file(READ ${OUTPUT} written)
# Everything after the first line (REGEX REPLACE would apply "^" at every match, not once).
foreach(text committed written)
  string(FIND "${${text}}" "\n" end)
  math(EXPR start "${end} + 1")
  string(SUBSTRING "${${text}}" ${start} -1 ${text})
endforeach()
if(NOT committed STREQUAL written)
  message(FATAL_ERROR "the tables written from the compiled ones differ from ${SOURCE}")
endif()
