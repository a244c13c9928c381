# A session's end on SIGTERM with an unsaved edit: from the signal to the
# window's exit, the design kept. Runs the program itself under a display
# (xvfb-run).
kolvo_bench(window_signal_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/window_signal_bench.cpp DEPS kolvo_client)
add_dependencies(window_signal_bench kolvo)
target_compile_definitions(window_signal_bench PRIVATE KOLVO_PROGRAM_PATH="$<TARGET_FILE:kolvo>"
                           KOLVO_EXAMPLE_DESIGN="${CMAKE_SOURCE_DIR}/examples/workshop.kolvo")
