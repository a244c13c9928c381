kolvo_bench(board_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/board_bench.cpp DEPS kolvo_part)
