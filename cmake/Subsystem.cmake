# crea_subsystem(<name> [DEPENDS <libs>...])
#
# Builds the static library <name> from every .cpp file in the calling
# directory, keeping the back end files of the target platform only
# (*_posix.cpp or *_win32.cpp). When tests are on, the files in tests/ named
# *_test.cpp become one GoogleTest program each, again with the back
# end tests of the other platform left out. Each tests/drivers/<name>.cpp
# becomes a program <name> for the end-to-end tests to run.
function(crea_platform_filter out_var)
  set(kept)
  foreach(file IN LISTS ARGN)
    if(NOT file MATCHES "_${CREA_OTHER_PLATFORM}(_test)?\\.cpp$")
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()

function(crea_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM_LIBS;TEST_DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  crea_platform_filter(sources ${sources})
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)  # headers only, so far
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} ${scope} ${ARG_DEPENDS} ${ARG_SYSTEM_LIBS})

  if(CREA_TESTS)
    # Support code shared by the tests of this subsystem (fakes, fixtures).
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    list(FILTER support EXCLUDE REGEX "_test\\.cpp$")
    crea_platform_filter(support ${support})
    if(support)
      add_library(${name}_test_support STATIC ${support})
      target_include_directories(${name}_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${name}_test_support PUBLIC ${name} ${ARG_TEST_DEPENDS} crea_gtest_main)
      set(test_deps ${name}_test_support)
    else()
      set(test_deps ${name} ${ARG_TEST_DEPENDS} crea_gtest_main)
    endif()
    # One test program per file, named after it, so each can be built alone.
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    crea_platform_filter(tests ${tests})
    foreach(test IN LISTS tests)
      get_filename_component(test_name ${test} NAME_WE)
      add_executable(${test_name} ${test})
      target_include_directories(${test_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${test_name} PRIVATE ${test_deps})
      crea_discover_tests(${test_name})
    endforeach()
    # Small programs that end-to-end tests drive in a real terminal.
    file(GLOB drivers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/drivers/*.cpp)
    crea_platform_filter(drivers ${drivers})
    foreach(driver IN LISTS drivers)
      get_filename_component(driver_name ${driver} NAME_WE)
      add_executable(${driver_name} ${driver})
      target_link_libraries(${driver_name} PRIVATE ${name} ${ARG_TEST_DEPENDS})
    endforeach()
  endif()
endfunction()
