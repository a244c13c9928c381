kolvo_bench(slab_contact_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/slab_contact_bench.cpp DEPS kolvo_assembly)
