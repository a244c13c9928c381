kolvo_bench(wall_panels_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wall_panels_bench.cpp DEPS kolvo_product)
