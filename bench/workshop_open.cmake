# The cold open of the example design: a new process of the probe program per
# repetition, the benchmark reading the times it prints.
add_executable(workshop_open_probe ${CMAKE_CURRENT_SOURCE_DIR}/workshop_open_probe.cpp)
target_link_libraries(workshop_open_probe PRIVATE kolvo_app kolvo_app_embed kolvo_client)
kolvo_bench(workshop_open_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/workshop_open_bench.cpp DEPS kolvo_base)
add_dependencies(workshop_open_bench workshop_open_probe)
target_compile_definitions(workshop_open_bench PRIVATE
                           KOLVO_EXAMPLE_DESIGN="${CMAKE_SOURCE_DIR}/examples/workshop.kolvo"
                           KOLVO_LARGE_DESIGNS="${CMAKE_SOURCE_DIR}/bench/large_designs.py"
                           KOLVO_OPEN_PROBE="$<TARGET_FILE:workshop_open_probe>")
