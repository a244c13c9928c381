kolvo_bench(catalog_pieces_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalog_pieces_bench.cpp DEPS kolvo_product)
