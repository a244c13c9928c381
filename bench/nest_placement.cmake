kolvo_bench(nest_placement_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nest_placement_bench.cpp DEPS kolvo_nest)
