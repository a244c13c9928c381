# The picker's tree needs the Qt application, so this benchmark has its own
# main (offscreen platform) instead of benchmark_main.
add_executable(picker_refill_bench ${CMAKE_CURRENT_SOURCE_DIR}/picker_refill_bench.cpp)
target_link_libraries(picker_refill_bench PRIVATE kolvo_ui_widgets kolvo_ui_shell ${KOLVO_QT_LIBRARIES} benchmark::benchmark)
target_include_directories(picker_refill_bench PRIVATE ${CMAKE_SOURCE_DIR})
