kolvo_bench(product_previews_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/product_previews_bench.cpp
            DEPS kolvo_server_designs kolvo_server_design_previews kolvo_server_design_lookups
                 kolvo_server_design_sessions kolvo_server_design_frame kolvo_server_design_rebuild
                 kolvo_server_serve kolvo_server_state kolvo_assembly kolvo_product kolvo_base)
