set(FUZZ_SOURCES_version ${ROOT}/src/launcher/version_check.cpp
                         ${ROOT}/src/launcher/release_statement.cpp)
