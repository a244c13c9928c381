# Runs under a display (xvfb-run); the GL canvas needs one.
kolvo_bench(canvas_frame_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/canvas_frame_bench.cpp
            DEPS kolvo_ui_canvas kolvo_ui_shell kolvo_ui_bridge kolvo_export_panel_svg kolvo_bench_landed_design
                 ${KOLVO_QT_LIBRARIES})
