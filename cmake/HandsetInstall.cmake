# What `cmake --install` lays out. Both programs find their files beside the
# path they were started with, as on the handset; the read-only data lies
# under share/ and is linked into the program folders under libexec/:
#
#   <prefix>/libexec/handset/filemanager/ filemanager, and links to its catalogues
#                                       filemanager_<lang>.lng and the platform
#                                       texts platform_texts_<lang>.txt
#   <prefix>/libexec/handset/vorlaine/  Vorlaine (and Ravik), links img, lang, skin
#                                       and platform_texts_<lang>.txt
#   <prefix>/share/handset/             platform_texts_<lang>.txt, filemanager/ with
#                                       the catalogues, vorlaine/ with img/, lang/, skin/
#   <prefix>/bin/                       handset-filemanager, handset-vorlaine:
#                                       start scripts, named so as not to clash
#   <prefix>/share/applications/        the menu entries
#   <prefix>/share/icons/hicolor/       their icons
#   <prefix>/share/man/man1/            a manual page for each start script
#   <prefix>/share/doc/handset-programs/ copyright
#
# Tests, benchmarks and the tools are for working on the project and are not
# installed. The Debian package is built from debian/ with debhelper, which
# compresses the manual pages and adds the changelog.

option(HANDSET_INSTALL_DAEMON
       "Install the stand-in lock-screen daemon Ravik beside Vorlaine (also: --component daemon)" OFF)

set(HANDSET_INSTALL_APPDIR libexec/handset)
set(HANDSET_INSTALL_DATADIR share/handset)
set(HANDSET_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)

# A relative link <dir>/<name> to <target> (both under the prefix), made at
# install time under DESTDIR and listed in the install manifest.
function(handset_install_link dir name target)
    file(RELATIVE_PATH relative /${dir} /${target})
    install(CODE "set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${name}\")
file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}\")
message(STATUS \"Installing: \${link} -> ${relative}\")
file(REMOVE_RECURSE \"\${link}\")
file(CREATE_LINK \"${relative}\" \"\${link}\" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")" COMPONENT programs)
endfunction()

install(FILES ${HANDSET_PLATFORM_TEXTS} DESTINATION ${HANDSET_INSTALL_DATADIR} COMPONENT programs)
function(handset_install_platform_text_links dir)
    foreach(texts ${HANDSET_PLATFORM_TEXTS})
        get_filename_component(name ${texts} NAME)
        handset_install_link(${dir} ${name} ${HANDSET_INSTALL_DATADIR}/${name})
    endforeach()
endfunction()

if(TARGET filemanager)
    install(TARGETS filemanager RUNTIME DESTINATION ${HANDSET_INSTALL_APPDIR}/filemanager
            COMPONENT programs)
    file(GLOB HANDSET_FM_CATALOGUES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/filemanager/lang/*.lng)
    install(FILES ${HANDSET_FM_CATALOGUES} DESTINATION ${HANDSET_INSTALL_DATADIR}/filemanager
            COMPONENT programs)
    foreach(catalogue ${HANDSET_FM_CATALOGUES})
        get_filename_component(name ${catalogue} NAME)
        handset_install_link(${HANDSET_INSTALL_APPDIR}/filemanager ${name}
                             ${HANDSET_INSTALL_DATADIR}/filemanager/${name})
    endforeach()
    handset_install_platform_text_links(${HANDSET_INSTALL_APPDIR}/filemanager)
endif()

if(TARGET Vorlaine)
    install(TARGETS Vorlaine RUNTIME DESTINATION ${HANDSET_INSTALL_APPDIR}/vorlaine
            COMPONENT programs)
    foreach(dir img lang skin)
        install(DIRECTORY ${CMAKE_SOURCE_DIR}/vorlaine/${dir} DESTINATION ${HANDSET_INSTALL_DATADIR}/vorlaine
                COMPONENT programs)
        handset_install_link(${HANDSET_INSTALL_APPDIR}/vorlaine ${dir} ${HANDSET_INSTALL_DATADIR}/vorlaine/${dir})
    endforeach()
    handset_install_platform_text_links(${HANDSET_INSTALL_APPDIR}/vorlaine)
endif()

# The daemon is not part of the system; the stand-in goes in only when asked
# for, by the option or by installing the component "daemon" on its own.
if(TARGET Ravik)
    if(HANDSET_INSTALL_DAEMON)
        set(handset_daemon_exclude)
    else()
        set(handset_daemon_exclude EXCLUDE_FROM_ALL)
    endif()
    install(TARGETS Ravik RUNTIME DESTINATION ${HANDSET_INSTALL_APPDIR}/vorlaine
            COMPONENT daemon ${handset_daemon_exclude})
endif()

# The start scripts find the programs relative to themselves, so an installed
# tree works wherever it is unpacked. On the PATH they carry the project's
# prefix: plain "filemanager" is a name other packages use as well.
foreach(script filemanager vorlaine)
    configure_file(${HANDSET_DESKTOP_DIR}/${script}.sh.in ${CMAKE_BINARY_DIR}/desktop/handset-${script} @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/desktop/handset-${script} DESTINATION bin COMPONENT programs)
endforeach()

foreach(page handset-filemanager handset-vorlaine)
    install(FILES ${HANDSET_DESKTOP_DIR}/man/${page}.1 DESTINATION share/man/man1 COMPONENT programs)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION share/doc/handset-programs COMPONENT programs)

install(FILES ${HANDSET_DESKTOP_DIR}/icons/handset-filemanager.svg
              ${HANDSET_DESKTOP_DIR}/icons/handset-vorlaine.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT programs)

# The menu entries name their start script by its full path, so they are
# written at install time, when the prefix of this install is known.
install(CODE "set(HANDSET_DESKTOP_DIR \"${HANDSET_DESKTOP_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/HandsetLaunchers.cmake\")" COMPONENT programs)
