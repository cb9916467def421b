# Helpers shared by the folder build files.

# With QM_PCH, the headers most sources of a target include are compiled
# once per target instead of once per source: GoogleTest and the standard
# library's common parts for the test programs, and the Qt Widgets headers
# for the window layers and their tests (parsing those is a third and more
# of compiling a source there). Off by default: a compiler cache reuses
# objects built with a precompiled header only when told to be sloppy about
# it (scripts/test.sh says so).
set(QM_WIDGET_FOLDERS editor dialogs shell)
set(QM_STD_PCH_HEADERS <algorithm> <cstdint> <functional> <map> <memory> <set> <string>
                       <string_view> <utility> <vector>)
set(QM_TEST_PCH_HEADERS <gtest/gtest.h> ${QM_STD_PCH_HEADERS})
set(QM_WIDGET_PCH_HEADERS <QAction> <QApplication> <QCheckBox> <QComboBox> <QImage> <QLabel>
                          <QLayout> <QLineEdit> <QListWidget> <QMenu> <QPainter> <QPushButton>
                          <QWidget>)

# qm_precompile(<target> <headers>...): precompiles the headers for the
# target's sources when QM_PCH is on.
function(qm_precompile target)
  if(QM_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # clang's precompiled header then holds no time stamps, so that a
      # compiler cache can hand it out again.
      target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
  endif()
endfunction()

# qm_library(<folder> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# Builds every .cpp below the folder into the static library qm_<folder>.
# Includes are written from the repository root ("platform/Geometry.h").
# DEPS are the folders below that the library's headers use; PRIVATE_DEPS
# what only its sources use (Qt inside platform/), which the libraries above
# link but never see.
function(qm_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(qm_${folder} STATIC ${sources})
  target_include_directories(qm_${folder} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(qm_${folder} PUBLIC ${ARG_DEPS})
  target_link_libraries(qm_${folder} PRIVATE ${ARG_PRIVATE_DEPS})
  if(folder IN_LIST QM_WIDGET_FOLDERS)
    qm_precompile(qm_${folder} ${QM_STD_PCH_HEADERS} ${QM_WIDGET_PCH_HEADERS})
  endif()
endfunction()

# qm_test(<folder> [DEPS <targets>...])
# Builds every .cpp in tests/<folder> into one GoogleTest executable,
# test_<folder>, and registers its tests with CTest: each case as its own
# entry, or with QM_TEST_SHARDS set, that many entries (<folder>.shard<i>)
# that share the cases between them.
function(qm_test folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(test_${folder} ${sources})
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock
                        qm_testsupport)
  target_compile_definitions(test_${folder} PRIVATE
    QM_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(folder IN_LIST QM_WIDGET_FOLDERS)
    qm_precompile(test_${folder} ${QM_TEST_PCH_HEADERS} ${QM_WIDGET_PCH_HEADERS})
  else()
    qm_precompile(test_${folder} ${QM_TEST_PCH_HEADERS})
  endif()
  if(QM_UNITY)
    # A test source is mostly the headers it includes (GoogleTest, the
    # fixtures, the folder's classes): compiled a batch at a time, they are
    # parsed once per batch. The sources keep their helpers apart by name,
    # as the batch is one unit with one anonymous namespace.
    set_target_properties(test_${folder} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${QM_UNITY_BATCH})
  endif()
  if(QM_TEST_SHARDS GREATER 0)
    # A few processes per program, each running its share of the cases
    # (GoogleTest's sharding), instead of one process per case: a sanitized
    # program's start costs about half a second of processor time.
    math(EXPR last "${QM_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${folder}.shard${shard}
               COMMAND bash "${PROJECT_SOURCE_DIR}/tests/support/run_shard.sh"
                       "$<TARGET_FILE:test_${folder}>")
      # A shard runs many cases: its limit is that of the slowest of the
      # command-line tests, not the few minutes a single case is given.
      set_tests_properties(${folder}.shard${shard} PROPERTIES TIMEOUT 1500 ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${QM_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
