# Install rules of the cloud service and the two Debian packages made from the build tree (scripts/package):
#   zaykora        the terminal (component "terminal", install rules in host/CMakeLists.txt)
#   zaykora-cloud  the cloud service, its interface, systemd unit, settings and maintainer scripts
include(GNUInstallDirs)

set(ZK_DEPLOY_DIR ${CMAKE_SOURCE_DIR}/deploy)

if(NOT TARGET zaykora-cloud)
  return()
endif()

install(TARGETS zaykora-cloud RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cloud)
# The interface build, served at / (ZK_STATIC_DIR in cloud.env points here).
install(DIRECTORY ${CMAKE_BINARY_DIR}/ui-dist/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zaykora-cloud COMPONENT cloud
  PATTERN ".zk-build-stamp" EXCLUDE)
# Bookworm's packages keep units under /lib: the /usr-merge aliasing rules of dpkg want them there.
install(FILES ${ZK_DEPLOY_DIR}/systemd/zaykora-cloud.service DESTINATION /lib/systemd/system COMPONENT cloud)
# Readable by root only: it may hold the super-administrator's password, and systemd reads it before the
# service drops to its own user.
install(FILES ${ZK_DEPLOY_DIR}/debian/cloud.env DESTINATION /etc/zaykora-cloud COMPONENT cloud
  PERMISSIONS OWNER_READ OWNER_WRITE)
install(FILES ${ZK_DEPLOY_DIR}/nginx/zaykora-cloud.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zaykora-cloud/examples
  COMPONENT cloud)

# Packaging does not build: scripts/package builds first, and the package test reuses what `make test` built.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zaykora)
set(CPACK_PACKAGE_VENDOR "${ZK_PUBLISHER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZK_PUBLISHER} <${ZK_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zaykora restaurant point of sale")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX packages)
set(CPACK_COMPONENTS_ALL terminal cloud)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_TERMINAL_PACKAGE_NAME zaykora)
set(CPACK_DEBIAN_TERMINAL_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_TERMINAL_PACKAGE_RECOMMENDS "cups")
set(CPACK_DEBIAN_TERMINAL_DESCRIPTION "Zaykora POS terminal
The desktop point of sale for restaurants: a GTK window showing the Zaykora interface, kitchen tickets and bills \
printed on ESC/POS printers through CUPS, signed self-updates.")

set(CPACK_DEBIAN_CLOUD_PACKAGE_NAME zaykora-cloud)
set(CPACK_DEBIAN_CLOUD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_CLOUD_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_CLOUD_PACKAGE_SUGGESTS "nginx, postgresql")
set(CPACK_DEBIAN_CLOUD_PACKAGE_CONTROL_EXTRA
  ${ZK_DEPLOY_DIR}/debian/conffiles ${ZK_DEPLOY_DIR}/debian/postinst ${ZK_DEPLOY_DIR}/debian/prerm
  ${ZK_DEPLOY_DIR}/debian/postrm)
set(CPACK_DEBIAN_CLOUD_DESCRIPTION "Zaykora cloud service
The REST service of the Zaykora terminals (restaurants, menus, orders, analytics, releases) with the interface for \
browsers; SQLite by default, PostgreSQL for several instances. Runs as the systemd service zaykora-cloud; settings \
in /etc/zaykora-cloud/cloud.env.")

include(CPack)

# The package test: builds both packages from this build tree and takes them through install, upgrade, removal
# and purge in a throwaway root.
add_test(NAME package COMMAND ${ZK_DEPLOY_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package PROPERTIES LABELS package TIMEOUT 600 SKIP_RETURN_CODE 77)

# The nginx edge of deploy/nginx, run on loopback in front of the service.
add_test(NAME deploy-nginx COMMAND ${ZK_DEPLOY_DIR}/tests/nginx_test.sh $<TARGET_FILE:zaykora-cloud>)
set_tests_properties(deploy-nginx PROPERTIES LABELS deploy TIMEOUT 120)
