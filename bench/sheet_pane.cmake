# The sheet pane installing a large sheet and redrawing at a new zoom level.
kolvo_bench(sheet_pane_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sheet_pane_bench.cpp DEPS kolvo_ui_app)
