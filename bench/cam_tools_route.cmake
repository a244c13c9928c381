kolvo_bench(cam_tools_route_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cam_tools_route_bench.cpp
            DEPS kolvo_server_router kolvo_server_safety kolvo_server_serve kolvo_server_state kolvo_server_quorvane
                 kolvo_cam_client_stand_in kolvo_base)
