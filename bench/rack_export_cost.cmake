kolvo_bench(rack_export_cost_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rack_export_cost_bench.cpp
            DEPS kolvo_guide kolvo_assembly_solids kolvo_product)
