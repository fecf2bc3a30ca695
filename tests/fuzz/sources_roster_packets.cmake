set(FUZZ_SOURCES_roster_packets ${WIRE_SOURCES})
