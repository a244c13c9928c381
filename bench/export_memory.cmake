# What each stage of a folder export holds at its peak: a new process of the
# probe program per measurement, the benchmark reading the figures it prints.
add_executable(export_stage_probe ${CMAKE_CURRENT_SOURCE_DIR}/export_stage_probe.cpp)
target_link_libraries(export_stage_probe PRIVATE kolvo_app kolvo_app_embed kolvo_client kolvo_server_designs)
kolvo_bench(export_memory_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/export_memory_bench.cpp DEPS kolvo_base)
add_dependencies(export_memory_bench export_stage_probe)
target_compile_definitions(export_memory_bench PRIVATE
                           KOLVO_EXAMPLE_DESIGN="${CMAKE_SOURCE_DIR}/examples/workshop.kolvo"
                           KOLVO_EXPORT_FAMILIES="${CMAKE_SOURCE_DIR}/bench/export_families.py"
                           KOLVO_STAGE_PROBE="$<TARGET_FILE:export_stage_probe>")
