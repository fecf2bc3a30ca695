set(FUZZ_SOURCES_roster_packets ${ROOT}/src/session/packets.cpp)
