kolvo_bench(job_nest_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/job_nest_bench.cpp
            DEPS kolvo_job kolvo_product kolvo_nest_layout_check kolvo_app_embed kolvo_server_router
                 kolvo_server_safety kolvo_server_serve kolvo_server_state kolvo_server_designs)
# The example design the workshop benchmarks open.
target_compile_definitions(job_nest_bench PRIVATE KOLVO_EXAMPLE_DESIGN="${CMAKE_SOURCE_DIR}/examples/workshop.kolvo")
