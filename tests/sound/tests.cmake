# The Ogg fixtures are encoded by the tests themselves; the engine never links the encoder.
pkg_check_modules(SOUND_TEST_PEERS REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
target_link_libraries(test_sound PRIVATE PkgConfig::SOUND_TEST_PEERS)
