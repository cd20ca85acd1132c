# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE), so that one commit makes one package.
#
# CPack gives the folders it makes and the package's three members the modes the umask leaves:
# under another umask than dpkg-buildpackage's 022 the bytes differ, and under 077 the package
# would make /usr/share/tessaly unreadable for the shop's users.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE mask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mask STREQUAL "0022")
  message(FATAL_ERROR "umask is ${mask}: make the package under umask 022 (./setup.sh package does)")
endif()

# The package's date is the commit's, the time of its last change, unless the caller set
# SOURCE_DATE_EPOCH; a tree without git history takes the date of packaging/changelog's newest
# entry. CPack dates every member by it and leaves the time out of its gzip headers.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
set(epoch "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${CPACK_TESSALY_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(epoch "")
  endif()
endif()
if(epoch STREQUAL "")
  execute_process(COMMAND dpkg-parsechangelog -l ${CPACK_TESSALY_SOURCE_DIR}/packaging/changelog -STimestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no date for the package: '${epoch}'")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
