# What `cmake --install` puts on a Linux station besides the program, where
# Debian keeps such files: the systemd unit in lib/systemd/system (systemd
# reads /usr/local/lib/systemd/system too) and the alert rules in
# share/crea-log-pm10/. The unit runs the program from where it is
# installed: its ExecStart is rewritten at install time, so that --prefix
# given to `cmake --install` counts as well.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/autostart/crea-log-pm10-alerts.yml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/crea-log-pm10)

set(CREA_UNIT_SOURCE ${PROJECT_SOURCE_DIR}/autostart/crea-log-pm10@.service)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  file(READ \"${CREA_UNIT_SOURCE}\" unit)
  string(REPLACE \"/usr/local/bin/Crea_log_PM10\" \"\${prefix}/${CMAKE_INSTALL_BINDIR}/Crea_log_PM10\"
         unit \"\${unit}\")
  set(unit_dir \"\$ENV{DESTDIR}\${prefix}/lib/systemd/system\")
  file(MAKE_DIRECTORY \"\${unit_dir}\")
  message(STATUS \"Installing: \${unit_dir}/crea-log-pm10@.service\")
  file(WRITE \"\${unit_dir}/crea-log-pm10@.service\" \"\${unit}\")
")
