# The sound and video tags heard end to end: a game played with SDL's disk audio driver, its output checked.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET taliven)
  foreach(game sound soundload video)
    add_test(NAME game_${game}_heard
      COMMAND ${Python3_EXECUTABLE} ${TALIVEN_TEST_DIR}/sound_heard.py
              --engine $<TARGET_FILE:taliven> --game ${PROJECT_SOURCE_DIR}/tests/games/${game})
    set_tests_properties(game_${game}_heard PROPERTIES TIMEOUT 300 ENVIRONMENT "${ENGINE_RUN_ENVIRONMENT}")
  endforeach()
endif()
