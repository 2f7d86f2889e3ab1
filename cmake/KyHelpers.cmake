# ky_add_gtest(NAME <target> SOURCES <files...> LIBS <libs...>)
# Builds one GoogleTest executable and registers its tests with ctest.
# End-to-end tests find the real programs through kytest::binPath; the test
# support sets TZ=UTC before any test runs.
function(ky_add_gtest)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} kytestsupport GTest::gtest GTest::gtest_main)
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${A_NAME} PRIVATE KY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${A_NAME} DISCOVERY_TIMEOUT 60)
endfunction()

# ky_add_subfolders()
# Adds every folder of the current source folder that has a CMakeLists.txt.
function(ky_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# ky_add_fuzz(NAME <target> SOURCES <files...> LIBS <libs...> CORPUS <dir>)
# With KY_FUZZ the target is a libFuzzer binary; otherwise it is linked to a
# small driver that replays every file of its corpus, and ctest runs that.
function(ky_add_fuzz)
  cmake_parse_arguments(A "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(KY_FUZZ)
    add_executable(${A_NAME} ${A_SOURCES})
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${A_NAME} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT KY_FUZZ)
    add_test(NAME ${A_NAME}_replay COMMAND ${A_NAME} ${A_CORPUS})
    set_tests_properties(${A_NAME}_replay PROPERTIES ENVIRONMENT "TZ=UTC")
  endif()
endfunction()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# ky_install_program(<target>)
# Every program of the suite installs into <prefix>/bin with
# `cmake --install <build> --prefix <prefix>`; each program's CMakeLists.txt
# calls this once for its executable.
include(GNUInstallDirs)
function(ky_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
