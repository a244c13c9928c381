kolvo_bench(guide_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/guide_bench.cpp DEPS kolvo_guide kolvo_product)
