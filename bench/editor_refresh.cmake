# The editor's outline and card rebuilt from the held design, as after every
# design answer on the Qt thread.
kolvo_bench(editor_refresh_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_refresh_bench.cpp DEPS kolvo_ui_app)
