# The picker's Qt-thread work on the catalog's largest product preview.
kolvo_bench(product_preview_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/product_preview_bench.cpp
            DEPS kolvo_ui_bridge kolvo_client kolvo_server_router kolvo_server_safety kolvo_server_serve
                 kolvo_server_state kolvo_assembly kolvo_product kolvo_base)
