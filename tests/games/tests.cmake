# Each folder here is a small game played by the real engine, headless: the binary is copied into
# a fresh copy of the game folder (its GameDataPath), run there, and what it prints through the
# debug log must equal the folder's expected.txt byte for byte.
find_program(TALIVEN_PYTHON python3 REQUIRED)
file(GLOB game_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${TALIVEN_TEST_DIR}/*)
foreach(game_dir ${game_dirs})
  if(NOT EXISTS ${game_dir}/system.ini)
    continue()
  endif()
  get_filename_component(game ${game_dir} NAME)
  add_test(NAME game_${game}
    COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${game_dir} -DENGINE=$<TARGET_FILE:taliven>
            -DWORK_DIR=${PROJECT_BINARY_DIR}/games-played/${game} -DPYTHON=${TALIVEN_PYTHON} -P ${TALIVEN_TEST_DIR}/PlayGame.cmake)
  set_tests_properties(game_${game} PROPERTIES TIMEOUT 60
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;${ENGINE_RUN_ENVIRONMENT}")
  # A game that takes screenshots is played on each renderer and drawing every frame too, and they
  # must agree to the byte.
  file(GLOB scripts ${game_dir}/*.iet)
  set(shots "")
  foreach(script ${scripts})
    file(STRINGS ${script} found REGEX "\\[takess")
    list(APPEND shots ${found})
  endforeach()
  if(shots)
    add_test(NAME game_${game}_renderers
      COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${game_dir} -DENGINE=$<TARGET_FILE:taliven> -DRENDERERS=ON
              -DWORK_DIR=${PROJECT_BINARY_DIR}/games-played/${game}-renderers -DPYTHON=${TALIVEN_PYTHON}
              -P ${TALIVEN_TEST_DIR}/PlayGame.cmake)
    set_tests_properties(game_${game}_renderers PROPERTIES TIMEOUT 120
      ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;${ENGINE_RUN_ENVIRONMENT}")
  endif()
endforeach()

# One game played from folders of several names (ASCII, Japanese, Korean, Chinese, an emoji), in
# each charset: names/play.py makes the game, plays it and checks what it printed and left on disk.
foreach(folder ascii japanese korean han chinese emoji)
  foreach(charset sjis utf8)
    add_test(NAME game_names_${folder}_${charset}
      COMMAND ${TALIVEN_PYTHON} ${TALIVEN_TEST_DIR}/names/play.py $<TARGET_FILE:taliven>
              ${PROJECT_BINARY_DIR}/games-played/names-${folder}-${charset} ${folder} ${charset})
    set_tests_properties(game_names_${folder}_${charset} PROPERTIES TIMEOUT 60)
  endforeach()
endforeach()
