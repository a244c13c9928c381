kolvo_bench(board_files_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/board_files_bench.cpp DEPS kolvo_export_boards)
