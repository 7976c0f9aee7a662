# Installs cellfont as a Linux command: the program, its man page, its bash
# completion and the README; and packs the same as a Debian package
# (cpack -G DEB). The man page and the completion are made from the built
# program's --help at build time, so they list exactly the options it has.
include(GNUInstallDirs)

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

add_custom_target(cellfont_docs ALL DEPENDS ${CELLFONT_MAN_PAGE} ${CELLFONT_COMPLETION})

install(TARGETS cellfont RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window module beside it, where the program looks from its bin folder:
# the literal lib, not the multiarch CMAKE_INSTALL_LIBDIR.
install(TARGETS cellfont_window LIBRARY DESTINATION lib/cellfont)
install(FILES ${CELLFONT_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion from a file named after it.
install(FILES ${CELLFONT_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME cellfont)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where Debian's tools and users look for the terms of a package.
install(FILES cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures the README shows.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cellfont)
set(CPACK_PACKAGE_CONTACT "cellfont developers <cellfont@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bitmap fonts from TrueType fonts, at the size that fills a small cell")
set(CPACK_PACKAGE_DESCRIPTION
    "cellfont measures every TrueType or OpenType font of a folder at a range of pixel sizes,\n"
    "keeps the size whose glyphs fill a small cell (16x16, 8x16, 8x8, ...) most crisply, and\n"
    "writes it as an atlas PNG and a width table, and on request as a BDF font (which\n"
    "bdftopcf and bdf2psf turn into X11 and console fonts), a GFX font header for\n"
    "microcontroller displays, a BMFont descriptor for game engines and a preview page\n"
    "to choose among the fonts.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The library packages the program and its window module link (FreeType, the
# C++ runtime, SDL, ...), as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
