# Debian's hardening flags, as dpkg-buildflags gives them to a package build that asks for every
# hardening feature. Every build gets them, not only the package's: the package is made from the
# build the tests ran, and CI has no time for a second build. Optimisation and debug information
# stay with the build type. File names are written relative to the source and build folders, so
# the program's bytes do not depend on where it was built.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS AND NOT TESSALY_FUZZ)
  set(default ON)
else()
  set(default OFF) # the fuzz tree's sanitizers do their own checking
endif()
option(TESSALY_DEBIAN_BUILDFLAGS "Compile and link with the flags of dpkg-buildflags (hardening=+all)" ${default})
if(NOT TESSALY_DEBIAN_BUILDFLAGS)
  return()
endif()
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "TESSALY_DEBIAN_BUILDFLAGS needs dpkg-buildflags (Debian package dpkg-dev)")
endif()

function(tessaly_buildflags kind out)
  # Run in the source folder: its -ffile-prefix-map names the folder it runs in.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

tessaly_buildflags(CPPFLAGS cppflags)
tessaly_buildflags(CXXFLAGS cxxflags)
tessaly_buildflags(LDFLAGS ldflags)
set(compile_flags)
foreach(flag IN LISTS cppflags cxxflags)
  if(flag MATCHES "^-(O|g)")
    continue() # the build type's
  elseif(flag MATCHES "^-D_FORTIFY_SOURCE")
    # glibc's checked calls need optimisation; without it every file warns
    list(APPEND compile_flags "$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  else()
    list(APPEND compile_flags ${flag})
  endif()
endforeach()
# The build folder's own files (moc output) get one name wherever the folder is; given last, so it
# wins over the source folder's mapping when the build folder lies inside it.
list(APPEND compile_flags -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_compile_options(${compile_flags})
add_link_options(${ldflags})
message(STATUS "dpkg-buildflags: ${compile_flags} ${ldflags}")
