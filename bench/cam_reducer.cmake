kolvo_bench(cam_reducer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cam_reducer_bench.cpp DEPS kolvo_cam_client)
