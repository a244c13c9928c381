# The parameter form needs the Qt application, so this benchmark has its own
# main (offscreen platform) instead of benchmark_main.
add_executable(param_form_bench ${CMAKE_CURRENT_SOURCE_DIR}/param_form_bench.cpp)
target_link_libraries(param_form_bench PRIVATE kolvo_ui_widgets kolvo_ui_shell ${KOLVO_QT_LIBRARIES} benchmark::benchmark)
target_include_directories(param_form_bench PRIVATE ${CMAKE_SOURCE_DIR})
