kolvo_bench(nested_svg_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nested_svg_bench.cpp DEPS kolvo_server_cam_nested)
