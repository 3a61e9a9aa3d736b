# Build helpers: one library per source folder, one test program per test file.

# kelva_module(<folder> [DEPS targets...])
# Builds every .cpp under src/<folder> (recursively) into the library
# kelva_<folder with / replaced by _>; sub-folders of a module that group one
# namespace's files belong to the module's library. A folder without sources yet becomes an
# interface library so that dependents can name it already. EXCLUDE names subfolders that
# are libraries of their own.
function(kelva_module folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  set(target kelva_${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c")
  # The program's entry point is not part of a library.
  list(FILTER sources EXCLUDE REGEX "/main/main\\.cpp$")
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/src/${folder}/${sub}/")
  endforeach()
  if(sources)
    add_library(${target} ${KELVA_LIBRARY_KIND} ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KELVA_MODULES ${target})
endfunction()

# Test files are tests/<folder>/<name>_test.cpp. The first line of a test file
# names its CTest labels, which it must have: "// labels: json tool".
function(kelva_discover_tests)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/*_test.cpp")
  foreach(source ${test_sources})
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${source}")
    get_filename_component(folder "${rel}" DIRECTORY)
    get_filename_component(stem "${rel}" NAME_WE)
    string(REPLACE "/" "_" folder_name "${folder}")
    set(exe test_${folder_name}_${stem})
    add_executable(${exe} ${source})
    # A sub-folder without its own library belongs to the nearest folder above that has one.
    set(module_folder "${folder}")
    string(REPLACE "/" "_" module_name "${module_folder}")
    while(NOT TARGET kelva_${module_name} AND module_folder MATCHES "/")
      get_filename_component(module_folder "${module_folder}" DIRECTORY)
      string(REPLACE "/" "_" module_name "${module_folder}")
    endwhile()
    set(module kelva_${module_name})
    if(NOT TARGET ${module})
      message(FATAL_ERROR "test ${rel} has no library to test")
    endif()
    target_link_libraries(${exe} PRIVATE ${module} kelva_fixtures GTest::gtest_main GTest::gmock)
    target_compile_definitions(${exe} PRIVATE
      KELVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KELVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(TARGET kelva)
      add_dependencies(${exe} kelva)
      target_compile_definitions(${exe} PRIVATE KELVA_BINARY="$<TARGET_FILE:kelva>")
    endif()
    file(STRINGS "${source}" label_line LIMIT_COUNT 1 REGEX "^// labels:")
    set(labels "")
    if(label_line)
      string(REGEX REPLACE "^// labels:[ ]*" "" labels "${label_line}")
      string(REGEX REPLACE "[ ]+" ";" labels "${labels}")
    endif()
    if(NOT labels)
      message(FATAL_ERROR "test ${rel} names no labels (first line: // labels: <area> ...)")
    endif()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 600)
    # Labels are set after discovery: a list passed through the discovery
    # properties would be split into separate arguments.
    set(label_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake")
    file(WRITE "${label_file}"
      "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_file}")
endforeach()
endfunction()
