kolvo_bench(patterns_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/patterns_bench.cpp DEPS kolvo_product_builders)
