set(FUZZ_SOURCES_board_items ${ROOT}/src/session/packets.cpp ${ROOT}/src/board/canvas.cpp)
