# What `cmake --install` lays out: each program in a folder of its own with its
# data beside it, as the handset holds them, since both programs find their
# files through the path they were started with:
#
#   <prefix>/lib/handset/filemanager/   filemanager, filemanager_<lang>.lng
#   <prefix>/lib/handset/vorlaine/      Vorlaine, img/, lang/, skin/ (and Ravik)
#   <prefix>/bin/                       filemanager, vorlaine: start scripts
#   <prefix>/share/applications/        the menu entries
#   <prefix>/share/icons/hicolor/       their icons
#
# Tests, benchmarks and the tools are for working on the project and are not
# installed.

option(HANDSET_INSTALL_DAEMON
       "Install the stand-in lock-screen daemon Ravik beside Vorlaine (also: --component daemon)" OFF)

set(HANDSET_INSTALL_APPDIR lib/handset)
set(HANDSET_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)

if(TARGET filemanager)
    install(TARGETS filemanager RUNTIME DESTINATION ${HANDSET_INSTALL_APPDIR}/filemanager
            COMPONENT programs)
    file(GLOB HANDSET_FM_CATALOGUES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/filemanager/lang/*.lng)
    install(FILES ${HANDSET_FM_CATALOGUES} DESTINATION ${HANDSET_INSTALL_APPDIR}/filemanager
            COMPONENT programs)
endif()

if(TARGET Vorlaine)
    install(TARGETS Vorlaine RUNTIME DESTINATION ${HANDSET_INSTALL_APPDIR}/vorlaine
            COMPONENT programs)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/vorlaine/img ${CMAKE_SOURCE_DIR}/vorlaine/lang
                      ${CMAKE_SOURCE_DIR}/vorlaine/skin
            DESTINATION ${HANDSET_INSTALL_APPDIR}/vorlaine COMPONENT programs)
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
# tree works wherever it is unpacked.
foreach(script filemanager vorlaine)
    configure_file(${HANDSET_DESKTOP_DIR}/${script}.sh.in ${CMAKE_BINARY_DIR}/desktop/${script} @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/desktop/${script} DESTINATION bin COMPONENT programs)
endforeach()

install(FILES ${HANDSET_DESKTOP_DIR}/icons/handset-filemanager.svg
              ${HANDSET_DESKTOP_DIR}/icons/handset-vorlaine.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT programs)

# The menu entries name their start script by its full path, so they are
# written at install time, when the prefix of this install is known.
install(CODE "set(HANDSET_DESKTOP_DIR \"${HANDSET_DESKTOP_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/HandsetLaunchers.cmake\")" COMPONENT programs)
