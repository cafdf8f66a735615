# How the tools are built. A tool is declared once, by one line in its own
# source file tools/<family>/<NAME>.cpp (tools/declare.h):
#
#     QK_RANGE_TOOL(QKLOTR, "lotr", .row = 9)
#
# qk_collect_tools() reads those lines and makes, for each, the program NAME
# from its source, the family library that serves its declaration macro, the
# frame revision its `.frame =` names (the current one when absent) and the
# platform library: nothing else of ours. No list of tools is kept by hand:
# adding a tool is adding its file.
set(QK_ALL_TOOLS "" CACHE INTERNAL "every tool target")
# Where the tools' test twins land (QK_TESTS): each tool built once more on
# the platform with the fault plan, for the tests that make system calls fail.
set(QK_FAULT_TWIN_DIR ${CMAKE_BINARY_DIR}/fault-twins)

# qk_static_runtime(target): the program or library carries its own copy of
# the C++ runtime (QK_STATIC_RUNTIME, Linux; the Windows build links
# everything statically anyway). Nothing has to be installed beside the
# programs, and a run starts without loading and binding the shared runtime.
# The library's version script keeps its copy private.
option(QK_STATIC_RUNTIME "Link the C++ runtime into each program and the emulator library" ON)
function(qk_static_runtime target)
  if(QK_STATIC_RUNTIME AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# add_qk_family(NAME [ANY_FRAME] DECLARES macro... SOURCES sources...): a
# family's shared transfer steps, compiled once and linked into each tool
# declared with one of the macros. ANY_FRAME: the family has members on an
# earlier revision of the frame too, so it brings only the frame's headers
# and each member links its own revision.
function(add_qk_family name)
  cmake_parse_arguments(F "ANY_FRAME" "" "DECLARES;SOURCES" ${ARGN})
  add_library(${name} OBJECT ${F_SOURCES})
  if(F_ANY_FRAME)
    target_link_libraries(${name} PUBLIC qk_frame_headers qk_platform)
  else()
    target_link_libraries(${name} PUBLIC qk_frame qk_platform)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/tools)
  set_property(GLOBAL PROPERTY QK_ANY_FRAME_${name} ${F_ANY_FRAME})
  foreach(macro IN LISTS F_DECLARES)
    set_property(GLOBAL PROPERTY QK_FAMILY_OF_${macro} ${name})
    set_property(GLOBAL APPEND PROPERTY QK_DECLARATION_MACROS ${macro})
  endforeach()
endfunction()

# Each family folder's words for its tools, in the one-line description of a
# program (the target property QK_DESCRIPTION, which the Windows version
# resource shows), e.g. "Record download tool QKLOTR, data function lotr".
set(QK_FAMILY_TITLE_download "Record download")
set(QK_FAMILY_TITLE_upload "Record upload")
set(QK_FAMILY_TITLE_transfer "Image, label and memory transfer")
set(QK_FAMILY_TITLE_command "Scale command")
set(QK_FAMILY_TITLE_tickets "Totals ticket download")
set(QK_FAMILY_TITLE_modem "Modem set-up")

# qk_read_declaration(FILE OUT_PREFIX): the declaration of a tool file, as
# OUT_PREFIX_MACRO, _NAME, _FUNCTION (the data function), _TEXT (the whole
# line), _ROW and _FRAME.
function(qk_read_declaration file out)
  file(READ ${file} text)
  string(REGEX MATCHALL "(^|\n)QK_[A-Z_]+_TOOL\\([^)]*\\)" found "${text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${file}: ${count} tool declarations; a tool file holds exactly one (tools/declare.h)")
  endif()
  string(STRIP "${found}" line)
  string(REGEX REPLACE "[ \n]+" " " line "${line}")
  if(NOT line MATCHES "^(QK_[A-Z_]+_TOOL)\\(([A-Z0-9]+), \"([^\"]*)\",? ?(.*)\\)$")
    message(FATAL_ERROR "${file}: the declaration does not read MACRO(NAME, \"function\", fields...): ${line}")
  endif()
  set(macro ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  set(function ${CMAKE_MATCH_3})
  get_filename_component(file_name ${file} NAME_WE)
  if(NOT name STREQUAL file_name)
    message(FATAL_ERROR "${file}: declares ${name}; a tool's file is named as the tool")
  endif()
  if(NOT line MATCHES "\\.row = ([0-9]+)")
    message(FATAL_ERROR "${file}: the declaration has no .row")
  endif()
  set(row ${CMAKE_MATCH_1})
  set(frame Current)
  if(line MATCHES "\\.frame = qk::Frame::([A-Za-z]+)")
    set(frame ${CMAKE_MATCH_1})
  endif()
  set(${out}_MACRO ${macro} PARENT_SCOPE)
  set(${out}_FUNCTION ${function} PARENT_SCOPE)
  set(${out}_NAME ${name} PARENT_SCOPE)
  set(${out}_TEXT "${line}" PARENT_SCOPE)
  set(${out}_ROW ${row} PARENT_SCOPE)
  set(${out}_FRAME ${frame} PARENT_SCOPE)
endfunction()

# qk_collect_tools(FAMILY_FOLDERS...): every tools/<family>/QK*.cpp becomes
# a program (see the top of this file); the folders' order is the order of
# the tool reference's sections. Also writes qk/tool_declarations.h for the
# tests: for each declaration macro, the list of its tools' declarations,
# QK_<MACRO>_LIST(X) calling X(NAME, "function", fields...) once per tool, in
# the order of their rows.
function(qk_collect_tools)
  set(entries "")
  set(targets "")
  set(twins "")
  get_property(macros GLOBAL PROPERTY QK_DECLARATION_MACROS)
  foreach(macro IN LISTS macros)
    set(list_${macro} "")
  endforeach()
  foreach(family IN LISTS ARGN)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${family}/QK*.cpp)
    set(keyed "")
    set(rows "")
    foreach(source IN LISTS sources)
      qk_read_declaration(${source} D)
      get_property(library GLOBAL PROPERTY QK_FAMILY_OF_${D_MACRO})
      if(NOT library)
        message(FATAL_ERROR "${source}: no family library serves ${D_MACRO} (add_qk_family ... DECLARES)")
      endif()
      if(NOT DEFINED QK_FRAME_LIBRARY_${D_FRAME})
        message(FATAL_ERROR "${source}: no frame revision qk::Frame::${D_FRAME}")
      endif()
      get_property(any_frame GLOBAL PROPERTY QK_ANY_FRAME_${library})
      if(NOT D_FRAME STREQUAL "Current" AND NOT any_frame)
        message(FATAL_ERROR "${source}: ${library} is built on the current frame only (add_qk_family ... ANY_FRAME)")
      endif()
      if(D_ROW IN_LIST rows)
        message(FATAL_ERROR "${source}: row ${D_ROW} is taken by another tool of ${family}/")
      endif()
      list(APPEND rows ${D_ROW})

      # The tool's own objects, compiled once for the program and its twin.
      add_library(${D_NAME}_objects OBJECT ${source} ${CMAKE_SOURCE_DIR}/frame/main.cpp)
      target_link_libraries(${D_NAME}_objects PRIVATE ${library} ${QK_FRAME_LIBRARY_${D_FRAME}} qk_platform)
      target_include_directories(${D_NAME}_objects PRIVATE ${CMAKE_SOURCE_DIR}/tools)
      set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS QK_TOOL_FRAME=${D_FRAME})
      add_executable(${D_NAME})
      target_link_libraries(${D_NAME} PRIVATE ${D_NAME}_objects ${library} ${QK_FRAME_LIBRARY_${D_FRAME}} qk_platform)
      qk_static_runtime(${D_NAME})
      set_target_properties(${D_NAME} PROPERTIES
        QK_DESCRIPTION "${QK_FAMILY_TITLE_${family}} tool ${D_NAME}, data function ${D_FUNCTION}")
      install(TARGETS ${D_NAME} RUNTIME DESTINATION bin COMPONENT tools)
      if(QK_TESTS)
        # Its test twin: the same program on the platform with the fault plan
        # (platform/faults.cpp), in fault-twins/ beside a copy of the
        # emulator: out of bin/ and of every package.
        add_executable(${D_NAME}_twin)
        target_link_libraries(${D_NAME}_twin PRIVATE ${D_NAME}_objects ${library} ${QK_FRAME_LIBRARY_${D_FRAME}}
                                                     qk_platform_faults qk_platform)
        set_target_properties(${D_NAME}_twin PROPERTIES OUTPUT_NAME ${D_NAME}
          RUNTIME_OUTPUT_DIRECTORY ${QK_FAULT_TWIN_DIR}
          QK_DESCRIPTION "Test build of ${D_NAME} with the fault plan")
        list(APPEND twins ${D_NAME}_twin)
      endif()

      string(LENGTH "${D_ROW}" digits)
      string(SUBSTRING "0000${D_ROW}" ${digits} 4 padded)
      list(APPEND keyed "${padded}|${D_NAME}|${D_MACRO}|${D_TEXT}")
    endforeach()
    list(SORT keyed)
    foreach(item IN LISTS keyed)
      string(REGEX MATCH "^[0-9]+\\|([A-Z0-9]+)\\|([A-Z_]+)\\|[A-Z_]+\\((.*)$" _ "${item}")
      list(APPEND targets ${CMAKE_MATCH_1})
      list(APPEND entries "${family}/${CMAKE_MATCH_1}")
      string(APPEND list_${CMAKE_MATCH_2} " \\\n    X(${CMAKE_MATCH_3}")
    endforeach()
  endforeach()

  set(header "// Every tool's declaration as its source file states it, collected by the build\n")
  string(APPEND header "// (cmake/QkTool.cmake) from tools/*/QK*.cpp: do not edit. For each declaration\n")
  string(APPEND header "// macro, QK_<MACRO>_LIST(X) calls X(NAME, \"function\", fields...) once per tool,\n")
  string(APPEND header "// in the order of their rows.\n#pragma once\n")
  foreach(macro IN LISTS macros)
    string(APPEND header "\n#define ${macro}_LIST(X)${list_${macro}}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/qk/tool_declarations.h CONTENT "${header}" @ONLY)

  if(QK_TESTS AND TARGET PortalLib)
    # The twins load the emulator from their own folder, as the tools do.
    add_custom_target(qk_fault_twins ALL
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:PortalLib> ${QK_FAULT_TWIN_DIR}/)
    add_dependencies(qk_fault_twins PortalLib ${twins})
  endif()
  set(QK_ALL_TOOLS "${targets}" CACHE INTERNAL "every tool target, in the reference's order")
  set(QK_TOOL_ENTRIES "${entries}" CACHE INTERNAL "family/name of every tool, in the reference's order")
endfunction()
