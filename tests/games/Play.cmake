# play_game(<work dir> <output variable> [<VAR=value>...]): copies GAME_DIR (without expected.txt,
# runs, limits and drive.py) and ENGINE into a fresh work dir, makes the pictures of the game's
# pixels.py, and plays the game there with the given environment, as many times as a file "runs"
# says (saves carry over). A file "limits" runs the engine under playlimited.py (a SIGTERM after a
# delay, a memory bound); a game with drive.py is played on a private X server by that script,
# which starts the engine, plays the player's part with synthetic input and prints what the engine
# printed. The printed texts of all runs go to the output variable, the PNG files the folder held
# before the runs (relative paths) to <output variable>_pictures; a failed run stops the test.
function(play_game work_dir output_var)
  file(REMOVE_RECURSE ${work_dir})
  file(MAKE_DIRECTORY ${work_dir})
  file(GLOB game_files ${GAME_DIR}/*)
  list(FILTER game_files EXCLUDE REGEX "/(expected\\.txt|runs|limits|drive\\.py)$")
  file(COPY ${game_files} DESTINATION ${work_dir})
  file(COPY ${ENGINE} DESTINATION ${work_dir})
  if(EXISTS ${GAME_DIR}/pixels.py)
    execute_process(COMMAND ${PYTHON} ${GAME_DIR}/pixels.py make ${work_dir} RESULT_VARIABLE made)
    if(NOT made STREQUAL "0")
      message(FATAL_ERROR "pixels.py could not make the pictures")
    endif()
  endif()
  file(GLOB_RECURSE pictures RELATIVE ${work_dir} ${work_dir}/*.png)
  set(${output_var}_pictures "${pictures}" PARENT_SCOPE)
  get_filename_component(engine_name ${ENGINE} NAME)
  set(runs 1)
  if(EXISTS ${GAME_DIR}/runs)
    file(STRINGS ${GAME_DIR}/runs runs LIMIT_COUNT 1)
  endif()
  set(command ${work_dir}/${engine_name})
  if(EXISTS ${GAME_DIR}/limits)
    set(command ${PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/playlimited.py ${work_dir}/${engine_name} ${GAME_DIR})
  elseif(EXISTS ${GAME_DIR}/drive.py)
    set(command ${PYTHON} ${GAME_DIR}/drive.py ${work_dir}/${engine_name} ${work_dir})
  endif()
  set(output "")
  foreach(run RANGE 1 ${runs})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${command}
      WORKING_DIRECTORY ${work_dir}
      OUTPUT_VARIABLE run_output
      ERROR_VARIABLE errors
      RESULT_VARIABLE result
      TIMEOUT 50)
    string(APPEND output "${run_output}")
    if(NOT result STREQUAL "0")
      message(FATAL_ERROR "run ${run} of the engine ended with ${result}\n${errors}")
    endif()
  endforeach()
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()
