# Helpers shared by every folder: where things are staged and how each binary
# gets its version note.

# The staged tree is laid out like an installation and runs as is.
set(QUILLET_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
set(QUILLET_ENGINE_DIR ${QUILLET_STAGE_DIR}/common/ovr/bin)
set(QUILLET_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests/bin)
# An installation lays the program folder out exactly as the staged tree,
# under <prefix>/lib/quillet-transfer; what the desktop reads goes to the
# usual places (see packaging/).
include(GNUInstallDirs)
set(QUILLET_INSTALL_DIR lib/quillet-transfer)
file(MAKE_DIRECTORY ${QUILLET_STAGE_DIR} ${QUILLET_ENGINE_DIR})

set(QUILLET_VERSION_NOTE_SOURCE ${CMAKE_BINARY_DIR}/generated/version_note.S)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_note.S.in ${QUILLET_VERSION_NOTE_SOURCE} @ONLY)
# The same version as text, for the programs' --version ("QuilletVersion.h"
# for the targets given quillet_version_text).
configure_file(${CMAKE_CURRENT_LIST_DIR}/QuilletVersion.h.in ${CMAKE_BINARY_DIR}/generated/QuilletVersion.h @ONLY)
function(quillet_version_text target)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()

# Adds the ELF note ".note.quillet.version" with the product version, or with
# a version of the component's own (VERSION a.b.c.d).
function(quillet_version_note target)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    target_sources(${target} PRIVATE ${QUILLET_VERSION_NOTE_SOURCE})
    return()
  endif()
  string(REPLACE "." ";" parts "${ARG_VERSION}")
  list(GET parts 0 PROJECT_VERSION_MAJOR)
  list(GET parts 1 PROJECT_VERSION_MINOR)
  list(GET parts 2 PROJECT_VERSION_PATCH)
  list(GET parts 3 PROJECT_VERSION_TWEAK)
  set(source ${CMAKE_BINARY_DIR}/generated/version_note_${target}.S)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_note.S.in ${source} @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()

# A program of the product, staged (and installed) in the program folder or a
# sub folder; VERSION gives it a version of its own.
function(quillet_program target)
  cmake_parse_arguments(ARG "" "SUBDIR;VERSION" "" ${ARGN})
  set(dir ${QUILLET_STAGE_DIR})
  if(ARG_SUBDIR)
    set(dir ${QUILLET_STAGE_DIR}/${ARG_SUBDIR})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  quillet_version_note(${target} VERSION "${ARG_VERSION}")
  install(TARGETS ${target} RUNTIME DESTINATION ${QUILLET_INSTALL_DIR}/${ARG_SUBDIR})
endfunction()

# A component loaded at run time: no "lib" prefix, staged where the product
# looks for it (SUBDIR relative to the program folder, e.g. common/ovr/bin).
function(quillet_component target)
  cmake_parse_arguments(ARG "" "SUBDIR;NAME" "" ${ARGN})
  set(dir ${QUILLET_STAGE_DIR})
  if(ARG_SUBDIR)
    set(dir ${QUILLET_STAGE_DIR}/${ARG_SUBDIR})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_NAME})
  endif()
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  quillet_version_note(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${QUILLET_INSTALL_DIR}/${ARG_SUBDIR})
endfunction()

# Copies a data file into the staged tree at build time (and installs it
# at the same place).
function(quillet_stage_file target source destination)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLET_STAGE_DIR}/${destination}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${QUILLET_STAGE_DIR}/${destination}
    VERBATIM)
  install(FILES ${source} DESTINATION ${QUILLET_INSTALL_DIR}/${destination})
endfunction()

# A GoogleTest program of the tests tree.
function(quillet_test target)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILLET_TEST_BIN_DIR})
  target_compile_definitions(${target} PRIVATE
    QUILLET_STAGE_DIR="${QUILLET_STAGE_DIR}"
    QUILLET_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" LABELS "${target}")
endfunction()
