# Installs cellfont as a Linux command: the program, its man page, its bash
# completion and the README; and packs the same as a Debian package
# (cpack -G DEB). The man page and the completion are made from the built
# program's --help at build time, so they list exactly the options it has.
include(GNUInstallDirs)

# A packager puts their own name and address here; the default names no mail
# host, since the sources have none.
set(CELLFONT_MAINTAINER "cellfont developers <cellfont@localhost>"
    CACHE STRING "The Maintainer field of the Debian package: name <address>")

find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(FATAL_ERROR "help2man not found; it makes the man page (scripts/install-deps.sh installs it)")
endif()

set(CELLFONT_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/cellfont.1)
set(CELLFONT_MAN_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cellfont.h2m)
add_custom_command(
  OUTPUT ${CELLFONT_MAN_PAGE}
  COMMAND ${HELP2MAN} --no-info --include=${CELLFONT_MAN_EXTRA}
          "--name=find the pixel size at which a font fills a small cell, as a bitmap font"
          --output=${CELLFONT_MAN_PAGE} $<TARGET_FILE:cellfont>
  DEPENDS cellfont ${CELLFONT_MAN_EXTRA}
  COMMENT "Making the man page from cellfont --help"
  VERBATIM)

set(CELLFONT_COMPLETION ${CMAKE_CURRENT_BINARY_DIR}/cellfont.bash-completion)
set(CELLFONT_COMPLETION_MAKER ${CMAKE_CURRENT_SOURCE_DIR}/cmake/bash_completion_from_help.sh)
add_custom_command(
  OUTPUT ${CELLFONT_COMPLETION}
  COMMAND bash ${CELLFONT_COMPLETION_MAKER} $<TARGET_FILE:cellfont> ${CELLFONT_COMPLETION}
  DEPENDS cellfont ${CELLFONT_COMPLETION_MAKER}
  COMMENT "Making the bash completion from cellfont --help"
  VERBATIM)

# Debian installs man pages compressed; -n keeps the name and time out of the
# header, so the same page gives the same bytes.
set(CELLFONT_MAN_PAGE_GZ ${CELLFONT_MAN_PAGE}.gz)
add_custom_command(
  OUTPUT ${CELLFONT_MAN_PAGE_GZ}
  COMMAND gzip -9 -n -k -f ${CELLFONT_MAN_PAGE}
  DEPENDS ${CELLFONT_MAN_PAGE}
  COMMENT "Compressing the man page"
  VERBATIM)

add_custom_target(cellfont_docs ALL DEPENDS ${CELLFONT_MAN_PAGE_GZ} ${CELLFONT_COMPLETION})

install(TARGETS cellfont RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window module beside it, where the program looks from its bin folder:
# the literal lib, not the multiarch CMAKE_INSTALL_LIBDIR.
install(TARGETS cellfont_window LIBRARY DESTINATION lib/cellfont)
install(FILES ${CELLFONT_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion from a file named after it.
install(FILES ${CELLFONT_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME cellfont)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A native package's changelog, compressed as Debian installs it; dated when
# configured, or at SOURCE_DATE_EPOCH where a reproducible build sets it.
string(TIMESTAMP CELLFONT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(cmake/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
set(CELLFONT_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${CELLFONT_CHANGELOG_GZ}
  COMMAND gzip -9 -n -k -f ${CMAKE_CURRENT_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/changelog.in
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(cellfont_changelog ALL DEPENDS ${CELLFONT_CHANGELOG_GZ})
install(FILES ${CELLFONT_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where Debian's tools and users look for the terms of a package.
install(FILES cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures the README shows.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cellfont)
set(CPACK_PACKAGE_CONTACT "${CELLFONT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bitmap fonts from TrueType fonts, at the size that fills a small cell")
# Lines of at most 80 characters, as Debian's tools show them, none starting
# with a dot.
set(CPACK_PACKAGE_DESCRIPTION
    "cellfont measures every TrueType or OpenType font of a folder at a range of\n"
    "pixel sizes, keeps the size whose glyphs fill a small cell (16x16, 8x16 or\n"
    "8x8, for example) most crisply, and writes it as an atlas PNG and a width\n"
    "table, and on request as a BDF font (which bdftopcf and bdf2psf turn into X11\n"
    "and console fonts), a GFX font header for microcontroller displays, a\n"
    "BMFont descriptor for game engines and a preview page to choose among the\n"
    "fonts.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The library packages the program and its window module link (FreeType, the
# C++ runtime, SDL, ...), as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
