# The Debian package of the two programs, made by `cpack` in the build folder:
#
#   cpack --config build/CPackConfig.cmake -B <folder for the package>
#
# It holds what `cmake --install` lays out, under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME handset-programs)
# The settings program calls itself ver1.0beta in its About box; "~" sorts a
# Debian version before the 1.0 that is to follow.
set(CPACK_PACKAGE_VERSION 1.0~beta)

# Who answers for the package: given with -DHANDSET_PACKAGE_MAINTAINER="Name
# <address>", else taken from DEBFULLNAME and DEBEMAIL as Debian's own tools
# do, else from git's user.name and user.email.
set(handset_maintainer "Handset programs developers <handset-programs@users.noreply.example.org>")
if(DEFINED ENV{DEBEMAIL})
    if("$ENV{DEBEMAIL}" MATCHES "<")
        set(handset_maintainer "$ENV{DEBEMAIL}")
    elseif(DEFINED ENV{DEBFULLNAME})
        set(handset_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
    endif()
else()
    find_program(HANDSET_GIT git)
    if(HANDSET_GIT)
        execute_process(COMMAND ${HANDSET_GIT} -C ${CMAKE_SOURCE_DIR} config user.name
                        OUTPUT_VARIABLE handset_git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${HANDSET_GIT} -C ${CMAKE_SOURCE_DIR} config user.email
                        OUTPUT_VARIABLE handset_git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(handset_git_name AND handset_git_email MATCHES "^[^@ ]+@[^@ ]+[.][^@ ]+$")
            set(handset_maintainer "${handset_git_name} <${handset_git_email}>")
        endif()
    endif()
endif()
set(HANDSET_PACKAGE_MAINTAINER "${handset_maintainer}" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
if(NOT HANDSET_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+[.][^<>@ ]+>$")
    message(FATAL_ERROR "HANDSET_PACKAGE_MAINTAINER must read \"Name <address>\", not \"${HANDSET_PACKAGE_MAINTAINER}\"")
endif()
set(CPACK_PACKAGE_CONTACT "${HANDSET_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file manager and lock-screen settings for a soft-key handset")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Two programs for a small Linux phone driven by soft keys, shown in a\n"
    "phone-sized window. filemanager shows one folder at a time and creates,\n"
    "renames, deletes, copies and moves files and folders; its texts come from\n"
    "language catalogues. Vorlaine is the settings program of the lock-screen\n"
    "daemon Ravik: it starts and stops the daemon and chooses automatic locking,\n"
    "automatic start, the skin and the wallpaper. Each user's settings are kept\n"
    "under ~/.local/share/handset/vorlaine.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The DEB generator stages the files through DESTDIR, so the menu entries,
# written with the prefix of the install, name /usr and not the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The libraries come from dpkg-shlibdeps, which reads the executables; it does
# not see the platform plugin Qt loads at run time, nor the session bus the
# programs talk over, so those are named here. Without dpkg-dev the list
# below stands in for what it finds on Debian 12.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins (>= 6.4), dbus")
find_program(HANDSET_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HANDSET_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS
           "libc6 (>= 2.34), libstdc++6 (>= 11), libgcc-s1 (>= 3.0), "
           "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6dbus6 (>= 6.4), ")
endif()

# The changelog a Debian package carries, compressed as Debian keeps it.
configure_file(${HANDSET_DESKTOP_DIR}/changelog.in ${CMAKE_BINARY_DIR}/desktop/changelog @ONLY)
set(handset_changelog ${CMAKE_BINARY_DIR}/desktop/changelog.gz)
add_custom_command(OUTPUT ${handset_changelog}
                   COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" gzip ${HANDSET_GZIP}
                           ${CMAKE_BINARY_DIR}/desktop/changelog ${handset_changelog}
                   DEPENDS ${CMAKE_BINARY_DIR}/desktop/changelog VERBATIM)
add_custom_target(handset-changelog ALL DEPENDS ${handset_changelog})
install(FILES ${handset_changelog} DESTINATION share/doc/handset-programs COMPONENT programs)

include(CPack)
