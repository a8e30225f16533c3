# Runs the engine with INPUT on stdin inside WORKDIR and compares stdout with the .out file
# next to INPUT. Words for the command line come from a .args file beside it, when present.
get_filename_component(dir ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME_WE)
set(expected_file ${dir}/${name}.out)
set(args_file ${dir}/${name}.args)
set(args "")
if(EXISTS ${args_file})
  file(READ ${args_file} args_text)
  string(STRIP "${args_text}" args_text)
  separate_arguments(args UNIX_COMMAND "${args_text}")
endif()
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${ENGINE} ${args}
                INPUT_FILE ${INPUT}
                OUTPUT_VARIABLE actual
                ERROR_VARIABLE errors
                RESULT_VARIABLE status
                WORKING_DIRECTORY ${WORKDIR}
                TIMEOUT 100)
file(READ ${expected_file} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "engine exited with status ${status}\nstderr:\n${errors}\nstdout:\n${actual}")
endif()
if(NOT actual STREQUAL expected)
  file(WRITE ${WORKDIR}/actual.out "${actual}")
  message(FATAL_ERROR "stdout differs from ${expected_file}\n--- expected\n${expected}--- actual\n${actual}"
                      "(actual output saved in ${WORKDIR}/actual.out)")
endif()
