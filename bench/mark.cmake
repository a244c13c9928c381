kolvo_bench(mark_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mark_bench.cpp DEPS kolvo_mark)
