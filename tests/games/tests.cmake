# Each folder here is a small game played by the real engine, headless: the binary is copied into
# a fresh copy of the game folder (its GameDataPath), run there, and what it prints through the
# debug log must equal the folder's expected.txt byte for byte. A game that takes screenshots is
# also played drawing every frame, and must write the same screenshots.
find_program(TALIVEN_PYTHON python3 REQUIRED)
file(GLOB game_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${TALIVEN_TEST_DIR}/*)
foreach(game_dir ${game_dirs})
  if(NOT EXISTS ${game_dir}/system.ini)
    continue()
  endif()
  get_filename_component(game ${game_dir} NAME)
  set(game_environment "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;${ENGINE_RUN_ENVIRONMENT}")
  add_test(NAME game_${game}
    COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${game_dir} -DENGINE=$<TARGET_FILE:taliven>
            -DWORK_DIR=${PROJECT_BINARY_DIR}/games-played/${game} -DPYTHON=${TALIVEN_PYTHON} -P ${TALIVEN_TEST_DIR}/PlayGame.cmake)
  set_tests_properties(game_${game} PROPERTIES TIMEOUT 60 ENVIRONMENT "${game_environment}")
  file(GLOB scripts ${game_dir}/*.iet)
  set(takes_screenshots FALSE)
  foreach(script ${scripts})
    file(STRINGS ${script} screenshot_tags REGEX "\\[takess")
    if(screenshot_tags)
      set(takes_screenshots TRUE)
    endif()
  endforeach()
  if(takes_screenshots)
    add_test(NAME game_${game}_same_shots
      COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${game_dir} -DENGINE=$<TARGET_FILE:taliven>
              -DWORK_DIR=${PROJECT_BINARY_DIR}/games-played/${game}-same-shots -DPYTHON=${TALIVEN_PYTHON}
              -P ${TALIVEN_TEST_DIR}/SameShots.cmake)
    set_tests_properties(game_${game}_same_shots PROPERTIES TIMEOUT 120 ENVIRONMENT "${game_environment}")
  endif()
endforeach()
