# Install rules and the Debian packages (CPack): `shorewild` (the game, its desktop entry, icon
# and man page), `shorewild-server` (the server as a systemd service with its configuration file
# and system user) and `shorewild-data` (the content pack both read, under share/shorewild).
# scripts/package.sh configures the normal build with the prefix /usr and runs cpack into
# build/packages/. Paths follow Debian's conventions: the game in games/, the server in sbin/,
# man pages in sections 6 and 8, the unit in /lib/systemd/system.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(sw_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(sw_generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${sw_generated})
set(sw_state_dir ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/shorewild)
set(sw_log_dir ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/log/shorewild)
set(sw_maintainer "Shorewild maintainers <maintainers@shorewild.example>")

# The programs and the content pack.
install(TARGETS shorewild RUNTIME DESTINATION games COMPONENT game)
install(TARGETS shorewild-server RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)
install(DIRECTORY ${SHOREWILD_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/shorewild COMPONENT data)

# The desktop entry and the content generator's icon at the sizes of the icon theme.
install(FILES ${sw_packaging}/shorewild.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
foreach(size 48 128 256)
  install(FILES ${SHOREWILD_ASSET_DIR}/Icons/shorewild-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME shorewild.png COMPONENT game)
endforeach()

# Generated from the built programs: the man pages (their --help and a text of packaging/) and
# the server's configuration file (--print-config: every setting a key, the service's state
# folders set, the rest commented out at its default). The programs run as installed ones would
# describe themselves: the content pack under the install prefix, the profile under "~".
find_program(SW_HELP2MAN help2man)
find_program(SW_GZIP gzip REQUIRED)
set(sw_generated_files ${sw_generated}/server.conf ${sw_generated}/changelog.gz)
set(sw_installed_env ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=XDG_CONFIG_HOME HOME=~ SHOREWILD_ASSETS=${SHOREWILD_INSTALL_CONTENT_DIR})
add_custom_command(
  OUTPUT ${sw_generated}/server.conf
  COMMAND ${sw_installed_env} sh -c "\"$0\" --print-config --db \"$1\" --bug-log \"$2\" > \"$3\""
          $<TARGET_FILE:shorewild-server> ${sw_state_dir}/accounts.db ${sw_log_dir}/bugs.log ${sw_generated}/server.conf
  DEPENDS shorewild-server
  COMMENT "Writing the server's configuration file"
  VERBATIM)
add_custom_command(
  OUTPUT ${sw_generated}/changelog.gz
  COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${SW_GZIP} ${sw_packaging}/changelog ${sw_generated}/changelog.gz
  DEPENDS ${sw_packaging}/changelog
  VERBATIM)
if(SW_HELP2MAN)
  foreach(page shorewild:6:shorewild shorewild-server:8:shorewild-server)
    string(REPLACE ":" ";" page ${page})
    list(GET page 0 program)
    list(GET page 1 section)
    set(man ${sw_generated}/${program}.${section})
    add_custom_command(
      OUTPUT ${man}.gz
      COMMAND ${sw_installed_env} ${SW_HELP2MAN} --no-info --section ${section} --version-string ${PROJECT_VERSION}
              --include ${sw_packaging}/${program}.h2m --output ${man} $<TARGET_FILE:${program}>
      COMMAND ${SW_GZIP} -9nf ${man}
      DEPENDS ${program} ${sw_packaging}/${program}.h2m
      COMMENT "Writing the man page ${program}(${section})"
      VERBATIM)
    list(APPEND sw_generated_files ${man}.gz)
  endforeach()
  install(FILES ${sw_generated}/shorewild.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
  install(FILES ${sw_generated}/shorewild-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
else()
  message(STATUS "packaging: help2man not found, the man pages are not made (scripts/install-deps.sh installs it)")
endif()
add_custom_target(sw_package_files ALL DEPENDS ${sw_generated_files})

# The service: its unit and configuration file (a conffile: dpkg keeps the operator's edits).
install(FILES ${sw_generated}/server.conf DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/shorewild COMPONENT server)
install(FILES ${sw_packaging}/shorewild-server.service DESTINATION /lib/systemd/system COMPONENT server)

# Each package's copyright and changelog, as Debian wants them.
foreach(component_package game:shorewild server:shorewild-server data:shorewild-data)
  string(REPLACE ":" ";" component_package ${component_package})
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES ${sw_packaging}/copyright ${sw_generated}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shorewild)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Shorewild developers")
set(CPACK_PACKAGE_CONTACT ${sw_maintainer})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME shorewild)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "shorewild-data (= ${PROJECT_VERSION}), fonts-wqy-microhei")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_GAME_DESCRIPTION "multiplayer survival game on a shared island
Register a name, pick a room in the lobby and play on an island shared
with other players and with creatures the server drives: gather, craft
tools and weapons, eat and drink, fight and trade on the market.
.
Without a server named on the command line the game starts its own in
the process, so one player needs nothing else; shorewild-server runs one
for a network.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME shorewild-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "shorewild-data (= ${PROJECT_VERSION}), adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${sw_packaging}/server/conffiles;${sw_packaging}/server/postinst;${sw_packaging}/server/prerm;${sw_packaging}/server/postrm")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "game server for Shorewild
The authoritative server of the Shorewild game: an HTTP gate (discovery,
version check, error reports) and the TCP game server (accounts, lobby,
rooms). Runs as the systemd service shorewild-server, configured in
/etc/shorewild/server.conf, with its database under /var/lib/shorewild.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME shorewild-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DATA_DESCRIPTION "content pack of the Shorewild game
The configuration tables, templates, models, sounds and the island that
the Shorewild game and its server read. Every file is generated at build
time by the game's own tools.")

include(CPack)
