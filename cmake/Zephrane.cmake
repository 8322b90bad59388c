# Build helpers shared by the modules.

# The shipped plug-ins in the order the monitor registers them; the order
# decides which decoder is tried first when two follow the same key.
set(ZEPHRANE_PLUGIN_ORDER
  qpdetnt qpdarp qpdip qpdipv6 qpdvlan qpdtcp qpdudp qpddhcp qpdbtp qpdteln qpdftp
  qpdsmtp qpdpop qpdnntp qpdhttp qpdtftp qpdsock qpddns qpdrpc)

# zephrane_add_decoder(NAME source...): a shipped decoder plug-in NAME.so in
# build/lib (installed in lib/zephrane), linked with the shared decoder
# helpers, listed in decoders.reg.
function(zephrane_add_decoder name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE qmx_decoder_common)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  install(TARGETS ${name} LIBRARY DESTINATION lib/zephrane COMPONENT tools)
endfunction()

# zephrane_add_test(NAME source... [LIBS lib...] [TIMEOUT seconds]): a
# GoogleTest program run by CTest, each case a test of its own. A case ends
# after TIMEOUT seconds (default 60), so that a hang costs a minute; only a
# program whose cases wait out real timers longer than that names its own.
# The CTest names leave out gtest's "# GetParam() = ..." remark: it made
# names of a few hundred characters, some with addresses that change from
# build to build.
function(zephrane_add_test name)
  if(NOT ZEPHRANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT ${T_TIMEOUT})
  # Every case sees ZEPHRANE_BUILD_DIR and ZEPHRANE_SOURCE_DIR. Not through
  # PROPERTIES above: its values pass through several list expansions on the
  # way to the discovered cases, which cut ENVIRONMENT's list at its ';' and
  # left only the first variable. A CTest script included after the one that
  # adds the cases sets the whole list on them (${name}_TESTS) in one step.
  set(environment_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${environment_script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT\n"
    "    [==[ZEPHRANE_BUILD_DIR=${CMAKE_BINARY_DIR};ZEPHRANE_SOURCE_DIR=${ZEPHRANE_SOURCE_DIR}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_script}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/DecodersReg.cmake)

# The shipped plug-ins this build produces, in registration order.
function(zephrane_built_plugins out)
  set(built)
  foreach(plugin IN LISTS ZEPHRANE_PLUGIN_ORDER)
    if(TARGET ${plugin})
      list(APPEND built ${plugin})
    endif()
  endforeach()
  set(${out} ${built} PARENT_SCOPE)
endfunction()

# Writes build/share/zephrane/decoders.reg: every shipped plug-in this build
# produces, in registration order, under the monitor's ParsingDLL key.
function(zephrane_write_decoders_reg)
  zephrane_built_plugins(plugins)
  set(pairs)
  foreach(plugin IN LISTS plugins)
    list(APPEND pairs ${plugin} "$<TARGET_FILE:${plugin}>")
  endforeach()
  zephrane_decoders_reg_text(text ${pairs})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/share/zephrane/decoders.reg CONTENT "${text}")
endfunction()

# zephrane_x_server_test(NAME): a test that drives windows on an X server of
# its own (Xvfb, through testsupport/x_session.sh), labelled x_server so that
# `ctest -L x_server` picks them. They may run at the same time: each server
# takes a display number no other can (-displayfd and the lock files), and a
# server inside a network namespace gets a socket folder of its own.
function(zephrane_x_server_test name)
  set_tests_properties(${name} PROPERTIES LABELS x_server)
endfunction()
