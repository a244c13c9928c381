kolvo_bench(settings_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/settings_bench.cpp DEPS kolvo_product kolvo_document_settings)
