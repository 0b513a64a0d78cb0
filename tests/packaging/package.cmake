# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: built once, then checked for its contents, by lintian,
# and unpacked and run. The checks need the package the first test builds.
set(tarnwellPackageCheck bash ${CMAKE_SOURCE_DIR}/tests/packaging/check_package.sh)
add_test(NAME package_build COMMAND ${tarnwellPackageCheck} build ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
add_test(NAME package_contents
  COMMAND ${tarnwellPackageCheck} contents ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR})
add_test(NAME package_lintian COMMAND ${tarnwellPackageCheck} lintian ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
add_test(NAME package_installed
  COMMAND ${tarnwellPackageCheck} installed ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} $<TARGET_FILE:tarnwell-make-fax-wav>)
set_tests_properties(package_build PROPERTIES LABELS package FIXTURES_SETUP deb TIMEOUT 600)
set_tests_properties(package_contents package_lintian package_installed PROPERTIES
  LABELS package FIXTURES_REQUIRED deb TIMEOUT 300)
