kolvo_bench(folder_export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/folder_export_bench.cpp
            DEPS kolvo_server_designs kolvo_server_design_rebuild kolvo_server_design_relations
                 kolvo_server_design_stocks kolvo_assembly kolvo_product)
