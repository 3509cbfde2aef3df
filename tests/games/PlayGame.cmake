# Plays one game: GAME_DIR (with expected.txt), ENGINE (the taliven binary), WORK_DIR (scratch).
# With RENDERERS on, the game is played four times instead, each in a folder of its own below
# WORK_DIR: on the device renderer (forced onto a software rasteriser), with -fsr, with a GL that
# cannot make the device's context (the engine falls back to software), and with -fsr drawing every
# frame (TALIVEN_DRAW_EVERY_FRAME=1; the others leave frames in which nothing changed undrawn);
# every play must print expected.txt, and their screenshots must be the same files byte for byte.
get_filename_component(engine_name ${ENGINE} NAME)
set(pixels ${GAME_DIR}/pixels.py)
# A file "runs" holding N plays the game N times in the same folder (saves carry over); the
# printed texts of all runs are compared together.
set(runs 1)
if(EXISTS ${GAME_DIR}/runs)
  file(STRINGS ${GAME_DIR}/runs runs LIMIT_COUNT 1)
endif()
file(READ ${GAME_DIR}/expected.txt expected)
# A file "environment" holds settings (NAME=value, one a line) that every play of the game runs with.
set(game_environment "")
if(EXISTS ${GAME_DIR}/environment)
  file(STRINGS ${GAME_DIR}/environment game_environment)
endif()

# One play in `folder`, the engine started through `cmake -E env` with the environment `environment`
# and given the words `arguments` (a game played through a script of its own takes none); the
# standard error of the last run goes to `errors_out`.
function(play folder environment arguments errors_out shots_out)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  file(GLOB game_files ${GAME_DIR}/*)
  list(FILTER game_files EXCLUDE REGEX "/(expected\\.txt|runs|limits|environment|drive\\.py)$")
  file(COPY ${game_files} DESTINATION ${folder})
  file(COPY ${ENGINE} DESTINATION ${folder})
  # A game with pixels.py makes its pictures before the run and checks its screenshots after it.
  if(EXISTS ${pixels})
    execute_process(COMMAND ${PYTHON} ${pixels} make ${folder} RESULT_VARIABLE made)
    if(NOT made STREQUAL "0")
      message(FATAL_ERROR "pixels.py could not make the pictures")
    endif()
  endif()
  file(GLOB_RECURSE pictures RELATIVE ${folder} ${folder}/*.png)
  # A file "limits" runs the engine under playlimited.py (a SIGTERM after a delay, a memory bound).
  # A game with drive.py is played on a private X server: the script starts the engine, plays the
  # player's part with synthetic input and prints what the engine printed.
  set(command ${folder}/${engine_name} ${arguments})
  if(EXISTS ${GAME_DIR}/limits)
    set(command ${PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/playlimited.py ${folder}/${engine_name} ${GAME_DIR})
  elseif(EXISTS ${GAME_DIR}/drive.py)
    set(command ${PYTHON} ${GAME_DIR}/drive.py ${folder}/${engine_name} ${folder})
  endif()
  set(output "")
  foreach(run RANGE 1 ${runs})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${game_environment} ${environment} ${command}
      WORKING_DIRECTORY ${folder}
      OUTPUT_VARIABLE run_output
      ERROR_VARIABLE errors
      RESULT_VARIABLE result
      TIMEOUT 150)
    string(APPEND output "${run_output}")
    if(NOT result STREQUAL "0")
      message(FATAL_ERROR "run ${run} in ${folder} of the engine ended with ${result}\n${errors}")
    endif()
  endforeach()
  file(WRITE ${folder}/output.txt "${output}")
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output in ${folder} differs from expected.txt:\n--- printed\n${output}--- expected\n${expected}")
  endif()
  if(EXISTS ${pixels})
    execute_process(COMMAND ${PYTHON} ${pixels} check ${folder} RESULT_VARIABLE checked ERROR_VARIABLE why)
    if(NOT checked STREQUAL "0")
      message(FATAL_ERROR "screenshots in ${folder} differ from the blend formulas: ${why}")
    endif()
  endif()
  set(${errors_out} "${errors}" PARENT_SCOPE)
  # The pictures the game wrote (its screenshots), wherever its save folder is.
  file(GLOB_RECURSE shots RELATIVE ${folder} ${folder}/*.png)
  if(pictures)
    list(REMOVE_ITEM shots ${pictures})
  endif()
  set(${shots_out} "${shots}" PARENT_SCOPE)
endfunction()

if(NOT RENDERERS)
  play(${WORK_DIR} "" "" errors shots)
  return()
endif()

play(${WORK_DIR}/device "TALIVEN_FORCE_GL=1;TALIVEN_GL_DEBUG=1" "" device_errors device_shots)
if(NOT device_errors MATCHES "gl: device ")
  message(FATAL_ERROR "the device renderer was not made:\n${device_errors}")
endif()
if(device_errors MATCHES "gl: [^d]")
  message(FATAL_ERROR "the device reported errors:\n${device_errors}")
endif()
play(${WORK_DIR}/software "TALIVEN_GL_DEBUG=1" "-fsr" software_errors software_shots)
if(software_errors MATCHES "gl: ")
  message(FATAL_ERROR "-fsr made a GL device:\n${software_errors}")
endif()
play(${WORK_DIR}/fallback "TALIVEN_FORCE_GL=1;TALIVEN_GL_DEBUG=1;MESA_GL_VERSION_OVERRIDE=3.0" "" fallback_errors
     fallback_shots)
if(NOT fallback_errors MATCHES "gl: no device: ")
  message(FATAL_ERROR "a GL 3.0 context still made the device renderer:\n${fallback_errors}")
endif()
play(${WORK_DIR}/every_frame "TALIVEN_DRAW_EVERY_FRAME=1" "-fsr" every_frame_errors every_frame_shots)

if(NOT software_shots)
  message(FATAL_ERROR "the game took no screenshots")
endif()
foreach(variant device fallback every_frame)
  if(NOT ${variant}_shots STREQUAL software_shots)
    message(FATAL_ERROR "${variant} wrote the screenshots ${${variant}_shots}, software ${software_shots}")
  endif()
  foreach(shot ${software_shots})
    file(SHA256 ${WORK_DIR}/software/${shot} want)
    file(SHA256 ${WORK_DIR}/${variant}/${shot} got)
    if(NOT got STREQUAL want)
      message(FATAL_ERROR "${shot} of the ${variant} run differs from the software run's")
    endif()
  endforeach()
endforeach()
