# What `cmake --install` lays out: each program in a folder of its own with its
# data beside it, as the handset holds them, since both programs find their
# files through the path they were started with:
#
#   <prefix>/lib/handset/filemanager/   filemanager, filemanager_<lang>.lng,
#                                       platform_texts_<lang>.txt
#   <prefix>/lib/handset/vorlaine/      Vorlaine, img/, lang/, skin/ (and Ravik),
#                                       platform_texts_<lang>.txt
#   <prefix>/bin/                       handset-filemanager, handset-vorlaine:
#                                       start scripts, named so as not to clash
#   <prefix>/share/applications/        the menu entries
#   <prefix>/share/icons/hicolor/       their icons
#   <prefix>/share/man/man1/            a manual page for each start script
#   <prefix>/share/doc/handset-programs/ copyright, changelog.gz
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
    install(FILES ${HANDSET_FM_CATALOGUES} ${HANDSET_PLATFORM_TEXTS}
            DESTINATION ${HANDSET_INSTALL_APPDIR}/filemanager COMPONENT programs)
endif()

if(TARGET Vorlaine)
    install(TARGETS Vorlaine RUNTIME DESTINATION ${HANDSET_INSTALL_APPDIR}/vorlaine
            COMPONENT programs)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/vorlaine/img ${CMAKE_SOURCE_DIR}/vorlaine/lang
                      ${CMAKE_SOURCE_DIR}/vorlaine/skin
            DESTINATION ${HANDSET_INSTALL_APPDIR}/vorlaine COMPONENT programs)
    install(FILES ${HANDSET_PLATFORM_TEXTS} DESTINATION ${HANDSET_INSTALL_APPDIR}/vorlaine
            COMPONENT programs)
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

# Manual pages and the changelog are compressed, as Debian keeps them; -n
# leaves the name and time out, so the same text gives the same file.
find_program(HANDSET_GZIP gzip REQUIRED)
set(handset_doc_outputs)
foreach(page handset-filemanager handset-vorlaine)
    set(out ${CMAKE_BINARY_DIR}/desktop/${page}.1.gz)
    add_custom_command(OUTPUT ${out}
                       COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" gzip ${HANDSET_GZIP}
                               ${HANDSET_DESKTOP_DIR}/man/${page}.1 ${out}
                       DEPENDS ${HANDSET_DESKTOP_DIR}/man/${page}.1 VERBATIM)
    list(APPEND handset_doc_outputs ${out})
    install(FILES ${out} DESTINATION share/man/man1 COMPONENT programs)
endforeach()
add_custom_target(handset-manpages ALL DEPENDS ${handset_doc_outputs})
install(FILES ${HANDSET_DESKTOP_DIR}/copyright DESTINATION share/doc/handset-programs COMPONENT programs)

install(FILES ${HANDSET_DESKTOP_DIR}/icons/handset-filemanager.svg
              ${HANDSET_DESKTOP_DIR}/icons/handset-vorlaine.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT programs)

# The menu entries name their start script by its full path, so they are
# written at install time, when the prefix of this install is known.
install(CODE "set(HANDSET_DESKTOP_DIR \"${HANDSET_DESKTOP_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/HandsetLaunchers.cmake\")" COMPONENT programs)
