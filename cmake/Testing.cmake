# GoogleTest: the system package on Linux; on Windows the Debian sources are
# built with the cross compiler, since no prebuilt mingw-w64 copy exists.
include(GoogleTest)
if(WIN32)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(CREA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  add_subdirectory(${CREA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  add_library(crea_gtest_main INTERFACE)
  target_link_libraries(crea_gtest_main INTERFACE gtest_main gtest)
else()
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  add_library(crea_gtest_main INTERFACE)
  target_link_libraries(crea_gtest_main INTERFACE GTest::gtest_main GTest::gtest Threads::Threads)
endif()

# Labels: `ctest -L unit` runs the unit tests (seconds), `-L e2e` the
# end-to-end ones, `-L wine` everything that runs under Wine, `-L check` the
# house rules (room order, clang-format).
#
# On Linux every case of a test program is a CTest test of its own, found
# when the tests run (not at build time). Under Wine a start costs a second or
# more and a case milliseconds, so each Windows test program is one CTest test
# with its cases inside, one Wine start; each program gets a pair of linked
# COM ports of its own (scripts/wine-run), so that the programs can run side
# by side in the build's one prefix.
set_property(GLOBAL PROPERTY CREA_NEXT_WINE_PORT 20)
function(crea_discover_tests target)
  if(WIN32)
    get_property(port GLOBAL PROPERTY CREA_NEXT_WINE_PORT)
    math(EXPR peer "${port} + 1")
    math(EXPR next "${port} + 2")
    if(next GREATER 255)
      message(FATAL_ERROR "no COM port pair left for the Windows test program ${target}")
    endif()
    set_property(GLOBAL PROPERTY CREA_NEXT_WINE_PORT ${next})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 300 LABELS "unit;wine"
                         ENVIRONMENT "CREA_TEST_PORT=${port};CREA_TEST_PEER_PORT=${peer}")
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES TIMEOUT 120 LABELS unit)
  endif()
endfunction()
