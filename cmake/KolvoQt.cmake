# Qt in the build: the window's Qt folders (ui/shell, ui/canvas, ui/widgets)
# and their window tests.
#
#   kolvo_qt_folder(NAME DEPS ... PRIVATE_DEPS ...)
#   kolvo_gui_tests(NAME PLATFORM xcb|offscreen [MOC] SOURCES ... DEPS ...)
#
# Qt headers are the heaviest thing the build compiles after Beast: a Qt
# folder keeps to a few translation units, all of them reuse one precompiled
# header of the Qt classes the window uses (kolvo_qt_pch; the window tests
# kolvo_gui_test_pch), and moc runs only on these targets.

find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets OpenGLWidgets Svg Test)

# Every Qt target links the same three modules, so the Qt macros they define
# (QT_WIDGETS_LIB, ...) and Qt's -fPIC match the precompiled header's.
set(KOLVO_QT_LIBRARIES Qt6::Widgets Qt6::OpenGLWidgets Qt6::Svg)

set(KOLVO_QT_PCH_HEADERS
  <algorithm> <cstdint> <functional> <memory> <optional> <string> <string_view> <utility> <vector>
  <QApplication> <QBoxLayout> <QBuffer> <QDialog> <QDialogButtonBox> <QEvent> <QGridLayout> <QIcon>
  <QImage> <QLabel> <QMainWindow> <QMessageBox> <QObject> <QPainter> <QPalette> <QPixmap> <QPlainTextEdit>
  <QPointer> <QPushButton> <QString> <QTimer> <QWidget>)

# QtTest without the definitions its CMake target adds, which name each
# test target's own source and build folders: they would keep the window
# tests from sharing one precompiled header and the compiler cache from
# serving another checkout's objects. No test asks Qt for its folders.
add_library(kolvo_qt_test INTERFACE)
get_target_property(KOLVO_QT_TEST_INCLUDES Qt6::Test INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(kolvo_qt_test SYSTEM INTERFACE ${KOLVO_QT_TEST_INCLUDES})
target_link_libraries(kolvo_qt_test INTERFACE $<TARGET_FILE:Qt6::Test> Qt6::Core)
target_compile_definitions(kolvo_qt_test INTERFACE QT_TESTLIB_LIB)

# The libraries' header: compiled with the glue libraries' options (the Qt
# folders lie in KOLVO_GLUE_FOLDERS), as a header serves only compiles with
# its own optimisation level.
add_library(kolvo_qt_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/library_pch.cpp)
target_link_libraries(kolvo_qt_pch PRIVATE ${KOLVO_QT_LIBRARIES})
target_compile_options(kolvo_qt_pch PRIVATE -fpch-preprocess ${KOLVO_GLUE_CODE_OPTIONS})
target_precompile_headers(kolvo_qt_pch PRIVATE ${KOLVO_QT_PCH_HEADERS})

# A Qt folder's library: every .cpp beside its CMakeLists.txt, moc on, the
# Qt header reused. A folder with no source yet still gets a static library
# (from one empty generated file), so the targets above it can link it and a
# first source added later needs no change here.
function(kolvo_qt_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp)
    file(CONFIGURE OUTPUT ${anchor} CONTENT "// Generated: the folder has no source of its own yet.\n")
    set(sources ${anchor})
  endif()
  kolvo_library(${name} NO_PCH SOURCES ${sources} DEPS ${ARG_DEPS}
                PRIVATE_DEPS ${KOLVO_QT_LIBRARIES} ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_compile_options(${name} PRIVATE -fpch-preprocess)
  target_precompile_headers(${name} REUSE_FROM kolvo_qt_pch)
endfunction()

# Window tests: a test binary over the Qt folders, with the window tests' main
# (tests/support/gui: the QApplication made only when tests run), run by CTest
# on the given Qt platform: `xcb` for anything drawn by the GPU or grabbed as
# the user sees it (under Xvfb; without a display the binary fails, it never
# skips), `offscreen` for widget logic. Two sanitizer checks are off in these
# binaries only: the leak check (Qt's plug-ins and Mesa keep allocations until
# exit) and the strict string checks (libxkbcommon-x11 copies X atom names
# with strndup from buffers that hold no terminating NUL, which is sound but
# reads as an overflow under them).
function(kolvo_gui_tests name)
  if(NOT KOLVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "MOC" "PLATFORM" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_PLATFORM MATCHES "^(xcb|offscreen)$")
    message(FATAL_ERROR "kolvo_gui_tests(${name}): PLATFORM must be xcb or offscreen")
  endif()
  kolvo_test_batches(${name} sources ${ARG_SOURCES})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kolvo_gui_test_support ${KOLVO_QT_LIBRARIES} kolvo_qt_test
                                        GTest::gtest GTest::gmock kolvo_test_source_dir)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # moc only for tests that declare a class with signals of its own (MOC):
  # an empty moc file still costs a compile that loads the whole header.
  if(ARG_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_compile_options(${name} PRIVATE -fpch-preprocess ${KOLVO_TEST_CODE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM kolvo_gui_test_pch)
  # The X display is one for the whole run, and a test that waits for its
  # window to become active loses the focus to another test's window: tests
  # on it take turns (offscreen tests still run beside them).
  # They are started first (a high COST orders them ahead of the rest when no
  # earlier run's timings exist, as in a clean clone), so that the chain of
  # turns runs beside the other tests instead of alone at the end of the run
  # while the other processors idle.
  set(display_lock)
  if(ARG_PLATFORM STREQUAL "xcb")
    set(display_lock RESOURCE_LOCK kolvo_x_display COST 100000)
  endif()
  # Later sanitizer options override earlier ones, so these go off whatever
  # else the caller's ASAN_OPTIONS says.
  kolvo_discover_suites(${name}
                       PROPERTIES TIMEOUT 900 LABELS window ${display_lock}
                                  ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM}"
                                  ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0:strict_string_checks=0")
endfunction()
