kolvo_bench(tab_slot_mates_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tab_slot_mates_bench.cpp DEPS kolvo_product)
