# Runs at install time, inside cmake_install.cmake: writes the menu entries
# with the full path of the start scripts under this install's prefix. They go
# under DESTDIR like every other file and into the install manifest.

set(handset_prefix "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${handset_prefix}")
    get_filename_component(handset_prefix "${handset_prefix}" ABSOLUTE)
endif()
if(handset_prefix MATCHES "[\n\r\t]")
    message(FATAL_ERROR "The install prefix holds a line break or a tab, which a menu entry cannot name")
endif()

# An Exec argument holding a blank or a character the launcher treats
# specially is put in double quotes, with " ` $ \ escaped inside them; then,
# as in every string value, each backslash is escaped once more. A literal
# "%" is written "%%" whether quoted or not.
function(handset_exec_argument path out)
    string(REPLACE "%" "%%" arg "${path}")
    if(NOT arg MATCHES "^[A-Za-z0-9/._+,:@%=-]+$")
        string(REPLACE "\\" "\\\\" arg "${arg}")
        string(REPLACE "\"" "\\\"" arg "${arg}")
        string(REPLACE "`" "\\`" arg "${arg}")
        string(REPLACE "$" "\\$" arg "${arg}")
        string(REPLACE "\\" "\\\\" arg "${arg}")
        set(arg "\"${arg}\"")
    endif()
    set(${out} "${arg}" PARENT_SCOPE)
endfunction()

set(handset_applications "$ENV{DESTDIR}${handset_prefix}/share/applications")
file(MAKE_DIRECTORY "${handset_applications}")
foreach(program filemanager vorlaine)
    set(script "${handset_prefix}/bin/handset-${program}")
    handset_exec_argument("${script}" HANDSET_EXEC)
    string(REPLACE "\\" "\\\\" HANDSET_TRYEXEC "${script}")
    set(entry "${handset_applications}/handset-${program}.desktop")
    message(STATUS "Installing: ${entry}")
    configure_file("${HANDSET_DESKTOP_DIR}/handset-${program}.desktop.in" "${entry}" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
endforeach()
