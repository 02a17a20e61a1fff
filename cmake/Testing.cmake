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

# Discovery runs when the tests run, not at build time, so the Windows build
# does not need Wine until its tests are started.
function(crea_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 120)
endfunction()
