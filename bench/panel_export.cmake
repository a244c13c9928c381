kolvo_bench(panel_export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel_export_bench.cpp
            DEPS kolvo_server_export_panels kolvo_server_design_rebuild kolvo_server_design_relations
                 kolvo_server_design_stocks kolvo_product)
