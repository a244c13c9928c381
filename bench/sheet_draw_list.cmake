kolvo_bench(sheet_draw_list_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sheet_draw_list_bench.cpp
            DEPS kolvo_ui_bridge kolvo_export_panel_svg kolvo_bench_landed_design)
