# Windows version resources: every program and library that the Windows
# build makes carries a VERSIONINFO block, so that a file's Properties page
# and inventory tools show which suite and which version are installed.
#
# The file and product version are the project's one version number; the
# product name is the suite's; the file description is the target property
# QK_DESCRIPTION, set where the target is declared (add_qk_tool sets a
# default for every tool). qk_version_resources() runs once, at the end of
# the top CMakeLists.txt, when every target and its description exist, and
# gives each executable and shared library its own generated .rc file,
# compiled by the mingw-w64 windres with the rest of the target.
set(QK_PRODUCT_NAME "Scale tools")

function(qk_collect_binaries dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qk_collect_binaries(${sub} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qk_version_resources)
  if(NOT WIN32)
    return()
  endif()
  qk_collect_binaries(${CMAKE_SOURCE_DIR} binaries)
  set(v ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  foreach(t IN LISTS binaries)
    get_target_property(description ${t} QK_DESCRIPTION)
    if(NOT description)
      message(FATAL_ERROR "${t} has no QK_DESCRIPTION for its version resource: "
                          "set it where the target is declared")
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(file_type 0x1L)  # VFT_APP
    else()
      set(file_type 0x2L)  # VFT_DLL
    endif()
    # A double quote inside a resource string is written twice.
    string(REPLACE "\"" "\"\"" description "${description}")
    set(rc ${CMAKE_BINARY_DIR}/version-resources/${t}.rc)
    file(GENERATE OUTPUT ${rc} CONTENT "\
// Generated from cmake/QkVersionResource.cmake: do not edit.
1 VERSIONINFO
FILEVERSION ${v}
PRODUCTVERSION ${v}
FILEFLAGSMASK 0x3fL
FILEFLAGS 0x0L
FILEOS 0x40004L
FILETYPE ${file_type}
FILESUBTYPE 0x0L
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904b0\"
    BEGIN
      VALUE \"FileDescription\", \"${description}\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"InternalName\", \"$<TARGET_FILE_BASE_NAME:${t}>\"
      VALUE \"OriginalFilename\", \"$<TARGET_FILE_NAME:${t}>\"
      VALUE \"ProductName\", \"${QK_PRODUCT_NAME}\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
    target_sources(${t} PRIVATE ${rc})
  endforeach()
endfunction()
