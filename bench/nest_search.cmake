kolvo_bench(nest_search_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nest_search_bench.cpp DEPS kolvo_nest)
