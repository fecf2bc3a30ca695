set(FUZZ_SOURCES_board_items ${WIRE_SOURCES} ${ROOT}/src/board/canvas.cpp ${ROOT}/src/wire/geometry.cpp)
