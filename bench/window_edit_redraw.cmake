# The window on the example design: from a width committed in an item's form
# to the sheet's next paint. Runs under a display (xvfb-run); the GL canvas needs one.
kolvo_bench(window_edit_redraw_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/window_edit_redraw_bench.cpp
            DEPS kolvo_ui_bridge kolvo_ui_app kolvo_ui_shell kolvo_app_embed kolvo_server_state kolvo_service
                 ${KOLVO_QT_LIBRARIES})
target_compile_definitions(window_edit_redraw_bench PRIVATE
                           KOLVO_EXAMPLE_DESIGN="${CMAKE_SOURCE_DIR}/examples/workshop.kolvo")
