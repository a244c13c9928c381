# The raster benchmark writes its PNG with libpng.
find_package(PNG REQUIRED)
kolvo_bench(decal_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/decal_bench.cpp DEPS kolvo_mark PNG::PNG)
