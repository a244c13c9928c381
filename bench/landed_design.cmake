# The landed twenty-item design the export benchmarks share.
add_library(kolvo_bench_landed_design STATIC ${CMAKE_CURRENT_SOURCE_DIR}/landed_design.cpp)
target_link_libraries(kolvo_bench_landed_design PUBLIC kolvo_server_design_rebuild kolvo_server_design_relations
                                                       kolvo_server_design_stocks kolvo_assembly kolvo_product)
