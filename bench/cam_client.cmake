kolvo_bench(cam_client_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cam_client_bench.cpp
            DEPS kolvo_cam_client kolvo_cam_client_stand_in)
