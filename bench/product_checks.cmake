kolvo_bench(product_checks_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/product_checks_bench.cpp DEPS kolvo_product)
