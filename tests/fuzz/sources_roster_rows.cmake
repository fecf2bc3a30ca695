set(FUZZ_SOURCES_roster_rows ${WIRE_SOURCES} ${ROOT}/src/roster/roster.cpp
    ${ROOT}/src/roster/roster.h ${ROOT}/src/roster/roster_model.cpp ${ROOT}/src/roster/roster_model.h
    ${ROOT}/src/roster/names.cpp ${ROOT}/src/roster/names.h)
