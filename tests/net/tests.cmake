find_program(TALIVEN_PYTHON python3 REQUIRED)
# The network game: the real engine against the python peer, started and stopped by the script.
add_test(NAME game_net
  COMMAND ${TALIVEN_PYTHON} ${TALIVEN_TEST_DIR}/play_net_game.py $<TARGET_FILE:taliven> ${PROJECT_BINARY_DIR}/games-played/net)
set_tests_properties(game_net PROPERTIES TIMEOUT 90)
