kolvo_bench(triangulate_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/triangulate_bench.cpp DEPS kolvo_geometry)
