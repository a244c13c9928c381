kolvo_bench(item_route_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/item_route_bench.cpp
            DEPS kolvo_bench_landed_design kolvo_server_router kolvo_server_safety kolvo_server_serve kolvo_server_state kolvo_server_designs
                 kolvo_server_design_edits kolvo_server_design_rebuild kolvo_server_design_sessions kolvo_service
                 kolvo_product kolvo_geometry kolvo_base)
