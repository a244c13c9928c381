kolvo_bench(vent_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vent_bench.cpp DEPS kolvo_product_builders)
