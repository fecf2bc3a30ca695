set(FUZZ_SOURCES_version ${ROOT}/src/launcher/version_check.cpp)
