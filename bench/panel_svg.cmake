kolvo_bench(panel_svg_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel_svg_bench.cpp DEPS kolvo_export_panel_svg)
