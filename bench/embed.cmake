kolvo_bench(embed_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/embed_bench.cpp
            DEPS kolvo_app_embed kolvo_client kolvo_server_state kolvo_base)
# The spawn benchmark runs the program itself.
add_dependencies(embed_bench kolvo)
target_compile_definitions(embed_bench PRIVATE KOLVO_PROGRAM_PATH="$<TARGET_FILE:kolvo>")
