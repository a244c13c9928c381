# libnest2d (header-only, Debian's libnest2d-dev over Clipper 1 and NLopt) is
# the nest benchmark's peer; its headers need C++17, so it has a library of its own.
find_package(OpenMP REQUIRED)
find_library(KOLVO_NLOPT_LIBRARY nlopt REQUIRED)
find_library(KOLVO_POLYCLIPPING_LIBRARY polyclipping REQUIRED)
add_library(kolvo_nest_peer STATIC ${CMAKE_CURRENT_SOURCE_DIR}/nest_peer.cpp)
set_target_properties(kolvo_nest_peer PROPERTIES CXX_STANDARD 17)
target_compile_definitions(kolvo_nest_peer PRIVATE LIBNEST2D_GEOMETRIES_clipper LIBNEST2D_OPTIMIZER_nlopt
                                                   LIBNEST2D_THREADING_omp)
target_link_libraries(kolvo_nest_peer PRIVATE OpenMP::OpenMP_CXX ${KOLVO_NLOPT_LIBRARY} ${KOLVO_POLYCLIPPING_LIBRARY})

kolvo_bench(nest_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nest_bench.cpp
            DEPS kolvo_nest kolvo_nest_layout_check kolvo_product kolvo_job kolvo_nest_peer)
