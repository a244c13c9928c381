# The items outline needs the Qt application, so this benchmark has its own
# main (offscreen platform) instead of benchmark_main.
add_executable(items_outline_bench ${CMAKE_CURRENT_SOURCE_DIR}/items_outline_bench.cpp)
target_link_libraries(items_outline_bench PRIVATE kolvo_ui_widgets kolvo_ui_shell kolvo_ui_core ${KOLVO_QT_LIBRARIES}
                      benchmark::benchmark)
target_include_directories(items_outline_bench PRIVATE ${CMAKE_SOURCE_DIR})
