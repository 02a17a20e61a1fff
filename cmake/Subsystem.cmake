# crea_subsystem(<name> [DEPENDS <libs>...] [TEST_DEPENDS <libs>...]
#                [SYSTEM_LIBS <libs>...] [SHARED_BACKEND_HEADERS <files>...])
#
# Builds the static library <name> from every .cpp file in the calling
# directory, keeping the back end files of the target platform only
# (*_posix.cpp or *_win32.cpp). When tests are on, the files in tests/ named
# *_test.cpp become one GoogleTest program each, again with the back
# end tests of the other platform left out. Each tests/drivers/<name>.cpp
# becomes a program <name> for the end-to-end tests to run.
#
# A room is one such library and its directory. It exposes only its own
# headers: its include path is a tree in the build directory that holds its
# directory alone, so a file can include the headers of its own room and of
# the rooms it DEPENDS on (directly or through them), and no other. The rooms
# and their declarations are also written to rooms.json in the build
# directory, for scripts/check-rooms, which says in one line per include what
# breaks the order, including a back end's header (*_posix.hpp, *_win32.hpp)
# used outside its room. SHARED_BACKEND_HEADERS names the back end headers
# that the back ends of the rooms depending on this one may include.
function(crea_platform_filter out_var)
  set(kept)
  foreach(file IN LISTS ARGN)
    if(NOT file MATCHES "_${CREA_OTHER_PLATFORM}(_test)?\\.cpp$")
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()

# The include tree of room <name>: <build>/rooms/<name>/<its path from the
# source root>, a link to its directory.
function(crea_room_include_tree name out_var)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(tree ${PROJECT_BINARY_DIR}/rooms/${name})
  get_filename_component(link_parent ${tree}/${relative} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(NOT IS_SYMLINK ${tree}/${relative})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${tree}/${relative} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
      # A file system without symbolic links: every room sees the whole
      # source tree, and only scripts/check-rooms keeps the order.
      message(STATUS "room ${name}: no include tree (${linked}), the source root instead")
      set(tree ${PROJECT_SOURCE_DIR})
    endif()
  endif()
  set(${out_var} ${tree} PARENT_SCOPE)
endfunction()

# Keeps what the room declared for the manifest (the caller's ARG_ variables).
macro(crea_record_room name)
  file(RELATIVE_PATH crea_room_dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY CREA_ROOMS ${name})
  set_property(GLOBAL PROPERTY CREA_ROOM_${name}_DIR ${crea_room_dir})
  set_property(GLOBAL PROPERTY CREA_ROOM_${name}_DEPENDS ${ARG_DEPENDS})
  set_property(GLOBAL PROPERTY CREA_ROOM_${name}_TEST_DEPENDS ${ARG_TEST_DEPENDS})
  set_property(GLOBAL PROPERTY CREA_ROOM_${name}_SHARED ${ARG_SHARED_BACKEND_HEADERS})
endmacro()

# The rooms that the libraries in ARGN bring, through other libraries too
# (such as an umbrella INTERFACE library): <room>_test_support counts as
# <room>.
function(crea_rooms_of out_var)
  get_property(rooms GLOBAL PROPERTY CREA_ROOMS)
  set(found)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    string(REGEX REPLACE "_test_support$" "" room ${lib})
    if(room IN_LIST rooms)
      list(APPEND found ${room})
      get_property(deps GLOBAL PROPERTY CREA_ROOM_${room}_DEPENDS)
      list(APPEND pending ${deps})
    elseif(TARGET ${lib})
      get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES found)
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

function(crea_json_list out_var)
  set(items)
  foreach(item IN LISTS ARGN)
    list(APPEND items "\"${item}\"")
  endforeach()
  string(JOIN ", " joined ${items})
  set(${out_var} "[${joined}]" PARENT_SCOPE)
endfunction()

# <build>/rooms.json: each room's directory, the rooms it may include
# (itself and those it depends on), those its tests may include, and the
# back end headers it shares. Written once every room is declared.
function(crea_write_room_manifest)
  get_property(rooms GLOBAL PROPERTY CREA_ROOMS)
  set(entries)
  foreach(room IN LISTS rooms)
    get_property(dir GLOBAL PROPERTY CREA_ROOM_${room}_DIR)
    get_property(deps GLOBAL PROPERTY CREA_ROOM_${room}_DEPENDS)
    get_property(test_deps GLOBAL PROPERTY CREA_ROOM_${room}_TEST_DEPENDS)
    get_property(shared GLOBAL PROPERTY CREA_ROOM_${room}_SHARED)
    crea_rooms_of(uses ${room} ${deps})
    crea_rooms_of(test_uses ${room} ${deps} ${test_deps})
    crea_json_list(declared ${deps})
    crea_json_list(uses ${uses})
    crea_json_list(test_uses ${test_uses})
    crea_json_list(shared ${shared})
    # The program whose main.cpp stands in the room's directory (the
    # composition root) uses what its target links.
    set(main_uses)
    get_property(dir_targets DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS dir_targets)
      get_target_property(type ${target} TYPE)
      get_target_property(target_sources ${target} SOURCES)
      if(type STREQUAL "EXECUTABLE" AND "main.cpp" IN_LIST target_sources)
        get_target_property(links ${target} LINK_LIBRARIES)
        crea_rooms_of(main_uses ${links})
      endif()
    endforeach()
    crea_json_list(main_uses ${main_uses})
    list(APPEND entries "  \"${room}\": {\"dir\": \"${dir}\", \"declared\": ${declared}, \"uses\": ${uses}, \"test_uses\": ${test_uses}, \"shared_backend_headers\": ${shared}, \"main_uses\": ${main_uses}}")
  endforeach()
  string(JOIN ",\n" body ${entries})
  file(WRITE ${PROJECT_BINARY_DIR}/rooms.json.new "{\n${body}\n}\n")
  file(COPY_FILE ${PROJECT_BINARY_DIR}/rooms.json.new ${PROJECT_BINARY_DIR}/rooms.json ONLY_IF_DIFFERENT)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL crea_write_room_manifest)

function(crea_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM_LIBS;TEST_DEPENDS;SHARED_BACKEND_HEADERS"
                        ${ARGN})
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
  crea_room_include_tree(${name} tree)
  target_include_directories(${name} ${scope} ${tree})
  crea_record_room(${name})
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
