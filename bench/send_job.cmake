kolvo_bench(send_job_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/send_job_bench.cpp
            DEPS kolvo_server_quorvane kolvo_server_cam_send kolvo_cam_client_stand_in)
