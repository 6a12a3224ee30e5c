# Runs record_check.sim in a folder of its own, then plays the replay it wrote
# and the best run the game kept through `brisklane replay check`, and a
# damaged copy, which must be reported as differing.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SCENARIO} DESTINATION ${WORK})
get_filename_component(name ${SCENARIO} NAME)

execute_process(COMMAND ${EXE} sim --data-dir ${WORK}/data ${WORK}/${name}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the scenario failed (${status}):\n${out}\n${err}")
endif()

execute_process(COMMAND ${EXE} replay check ${WORK}/run.replay ${WORK}/data/replays/gt-03.best.replay
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "run.replay: same \\(finished at step [0-9]+, [0-9]+[.][0-9][0-9] s\\)\n.*gt-03.best.replay: same \\(finished at step")
  message(FATAL_ERROR "replay check (${status}):\n${out}\n${err}")
endif()

file(READ ${WORK}/run.replay text)
string(REGEX REPLACE "\n([0-9]+) a\n" "\n\\1 b\n" damaged "${text}")
if(damaged STREQUAL text)
  message(FATAL_ERROR "no step line to damage in run.replay")
endif()
file(WRITE ${WORK}/damaged.replay "${damaged}")
execute_process(COMMAND ${EXE} replay check ${WORK}/damaged.replay
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out MATCHES "damaged.replay: differs at step [0-9]+: ")
  message(FATAL_ERROR "a damaged replay passed (${status}):\n${out}\n${err}")
endif()
message(STATUS "${out}")
