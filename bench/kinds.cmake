kolvo_bench(kinds_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kinds_bench.cpp DEPS kolvo_product_builders)
