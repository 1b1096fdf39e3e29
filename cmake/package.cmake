# What larkbench installs, and its Debian package.
#
#   cmake --install build --prefix DIR     the tree below, under DIR
#   cd build && cpack -G DEB               larkbench_VERSION_ARCH.deb, the same tree under /usr
#
#   bin/larkbench                          the executable (its libraries linked in, but the C library)
#   lib/larkbench/larkbench-render.so      the --png renderer, found from bin/ as ../lib/larkbench/
#   share/larkbench/types/                 the editor annotations of a plugin; types-scenario/ and
#                                          types-test/ those of a scenario and of a test file
#   share/larkbench/larkbench.schema.json  the schema of a --json line
#   share/larkbench/examples/              the example plugins, their scenarios and their tests
#   share/doc/larkbench/                   PLUGINS.md and README.md
#
# Installing builds nothing: build larkbench first (`cmake --build build --target larkbench`),
# so that a package does not wait for the tests, the benchmarks and the fuzz targets.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS larkbench RUNTIME DESTINATION bin)
if(TARGET larkbench-render)
  install(TARGETS larkbench-render LIBRARY DESTINATION lib/larkbench)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/types ${CMAKE_SOURCE_DIR}/types-scenario
                  ${CMAKE_SOURCE_DIR}/types-test DESTINATION share/larkbench)
install(FILES ${CMAKE_SOURCE_DIR}/docs/larkbench.schema.json DESTINATION share/larkbench)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/plugins ${CMAKE_SOURCE_DIR}/examples/scenarios
                  ${CMAKE_SOURCE_DIR}/examples/tests DESTINATION share/larkbench/examples)
install(FILES ${CMAKE_SOURCE_DIR}/PLUGINS.md ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION share/doc/larkbench)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larkbench)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "larkbench maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "runs one skylark overlay plugin offline against a scripted game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "larkbench loads a Lua plugin of the skylark game overlay with the overlay's own plugin host,
runs it for a number of ticks against a scripted imitation of the game, and prints what it
does each tick: what it draws, what the host logs, every input it attempts, and a closing
summary. A scenario scripts the world tick by tick; larkbench test runs plugin tests written
in Lua, with a report and JUnit XML for CI; --png draws one tick as a picture.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries the executable and the renderer link come from dpkg-shlibdeps; the font the
# painter opens (render/cairo/paint.h) no tool can see, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
