# The program's start on the example design: from the spawn of a new process
# to the first paint of its nested sheet. Runs under a display (xvfb-run).
kolvo_bench(window_first_sheet_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/window_first_sheet_bench.cpp
            DEPS kolvo_ui_bridge kolvo_ui_app kolvo_ui_shell kolvo_app_embed kolvo_server_state kolvo_service
                 ${KOLVO_QT_LIBRARIES})
target_compile_definitions(window_first_sheet_bench PRIVATE
                           KOLVO_EXAMPLE_DESIGN="${CMAKE_SOURCE_DIR}/examples/workshop.kolvo")
