# The preview page's style and script are files of their own in src/export,
# embedded in the export library at build time as a generated header
# (preview_page_assets.h in the build tree), so the page's bytes are those files'.
set(CELLFONT_PREVIEW_ASSETS_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(CELLFONT_PREVIEW_ASSETS ${CELLFONT_PREVIEW_ASSETS_DIR}/preview_page_assets.h)
set(CELLFONT_PREVIEW_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/export/preview_page.css
                             ${CMAKE_CURRENT_SOURCE_DIR}/src/export/preview_page.js)
add_custom_command(
  OUTPUT ${CELLFONT_PREVIEW_ASSETS}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CELLFONT_PREVIEW_ASSETS}
          "-DNAMES=kPreviewPageStyle|kPreviewPageScript"
          "-DFILES=${CMAKE_CURRENT_SOURCE_DIR}/src/export/preview_page.css|${CMAKE_CURRENT_SOURCE_DIR}/src/export/preview_page.js"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedText.cmake
  DEPENDS ${CELLFONT_PREVIEW_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedText.cmake
  COMMENT "Embedding the preview page's style and script"
  VERBATIM)
target_sources(cellfont_export PRIVATE ${CELLFONT_PREVIEW_ASSETS})
target_include_directories(cellfont_export PRIVATE ${CELLFONT_PREVIEW_ASSETS_DIR})
