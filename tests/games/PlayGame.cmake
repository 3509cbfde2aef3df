# Plays one game: GAME_DIR (with expected.txt), ENGINE (the taliven binary), WORK_DIR (scratch).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB game_files ${GAME_DIR}/*)
list(FILTER game_files EXCLUDE REGEX "/(expected\\.txt|runs|limits|pointer|fixtures\\.py)$")
file(COPY ${game_files} DESTINATION ${WORK_DIR})
file(COPY ${ENGINE} DESTINATION ${WORK_DIR})
# A game with pixels.py makes its pictures before the run and checks its screenshots after it.
set(pixels ${GAME_DIR}/pixels.py)
if(EXISTS ${pixels})
  execute_process(COMMAND ${PYTHON} ${pixels} make ${WORK_DIR} RESULT_VARIABLE made)
  if(NOT made STREQUAL "0")
    message(FATAL_ERROR "pixels.py could not make the pictures")
  endif()
endif()
# A game with fixtures.py makes the other files it plays (sounds) before the run.
if(EXISTS ${GAME_DIR}/fixtures.py)
  execute_process(COMMAND ${PYTHON} ${GAME_DIR}/fixtures.py ${WORK_DIR} RESULT_VARIABLE made)
  if(NOT made STREQUAL "0")
    message(FATAL_ERROR "fixtures.py could not make the game's files")
  endif()
endif()
get_filename_component(engine_name ${ENGINE} NAME)
# A file "runs" holding N plays the game N times in the same folder (saves carry over); the
# printed texts of all runs are compared together.
set(runs 1)
if(EXISTS ${GAME_DIR}/runs)
  file(STRINGS ${GAME_DIR}/runs runs LIMIT_COUNT 1)
endif()
# A file "limits" runs the engine under playlimited.py (a SIGTERM after a delay, a memory bound).
set(command ${WORK_DIR}/${engine_name})
if(EXISTS ${GAME_DIR}/limits)
  set(command ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/playlimited.py ${WORK_DIR}/${engine_name} ${GAME_DIR})
endif()
# A file "pointer" plays it on an Xvfb server of its own with real input (playpointer.py).
if(EXISTS ${GAME_DIR}/pointer)
  set(command ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/playpointer.py ${WORK_DIR}/${engine_name} ${GAME_DIR})
endif()
set(output "")
foreach(run RANGE 1 ${runs})
  execute_process(COMMAND ${command}
    WORKING_DIRECTORY ${WORK_DIR}
    OUTPUT_VARIABLE run_output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 30)
  string(APPEND output "${run_output}")
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "run ${run} of the engine ended with ${result}\n${errors}")
  endif()
endforeach()
file(WRITE ${WORK_DIR}/output.txt "${output}")
file(READ ${GAME_DIR}/expected.txt expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "output differs from expected.txt:\n--- printed\n${output}--- expected\n${expected}")
endif()
if(EXISTS ${pixels})
  execute_process(COMMAND ${PYTHON} ${pixels} check ${WORK_DIR} RESULT_VARIABLE checked ERROR_VARIABLE why)
  if(NOT checked STREQUAL "0")
    message(FATAL_ERROR "screenshots differ from the blend formulas: ${why}")
  endif()
endif()
