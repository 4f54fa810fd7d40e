# What a system install adds to the library and the programs (man pages,
# shell completion, desktop entry and icon, pkg-config file) and the Debian
# packages CPack makes of it all, one per install component:
#
#   component  package       contents
#   library    libcmc7-dev   static library, header, CMake package, cmc7.pc
#   tool       cmc7          the command-line tool, its man page, completion
#   window     cmc7-janela   the window, its man page, desktop entry, icon
#
# scripts/package.sh configures with the install prefix /usr and runs cpack.
include(GNUInstallDirs)

set(CMC7_PACKAGE_MAINTAINER "CMC-7 maintainers <cmc7@example.org>"
  CACHE STRING "Maintainer field of the Debian packages")
set(CMC7_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the packages")

set(cmc7_packaging_src ${CMAKE_CURRENT_LIST_DIR})
set(cmc7_packaging_out ${PROJECT_BINARY_DIR}/packaging)
find_program(CMC7_GZIP gzip REQUIRED)

# Compresses a generated file as Debian wants it (best, no time stamp).
function(cmc7_gzip target input)
  add_custom_command(OUTPUT ${input}.gz
    COMMAND ${CMC7_GZIP} -9nf ${input}
    DEPENDS ${input}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${input}.gz)
endfunction()

# Man pages, written in scdoc (a plain-text source that reads like the
# page itself) and turned into roff by the build.
find_program(CMC7_SCDOC scdoc)
if(CMC7_SCDOC)
  set(cmc7_man_default ON)
else()
  set(cmc7_man_default OFF)
endif()
option(CMC7_MAN_PAGES "Build and install the man pages (needs scdoc)" ${cmc7_man_default})
if(CMC7_MAN_PAGES AND NOT CMC7_SCDOC)
  message(FATAL_ERROR "CMC7_MAN_PAGES needs scdoc (Debian package scdoc)")
endif()

function(cmc7_man_page name component)
  set(source ${cmc7_packaging_out}/${name}.1.scd)
  set(page ${cmc7_packaging_out}/${name}.1)
  configure_file(${cmc7_packaging_src}/${name}.1.scd ${source} @ONLY)
  add_custom_command(OUTPUT ${page}
    COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${CMC7_SCDOC} ${source} ${page}
    DEPENDS ${source}
    VERBATIM)
  cmc7_gzip(man_${name} ${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

# The Debian documentation every package carries (copyright and changelog);
# only the packages install it, not a plain `cmake --install`.
set(CMC7_DEBIAN_VERSION ${PROJECT_VERSION}-${CMC7_PACKAGE_RELEASE})
set(CPACK_PACKAGE_CONTACT ${CMC7_PACKAGE_MAINTAINER})
string(TIMESTAMP CMC7_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC) # honours SOURCE_DATE_EPOCH
configure_file(${cmc7_packaging_src}/changelog.Debian.in
  ${cmc7_packaging_out}/changelog.Debian @ONLY)
cmc7_gzip(debian_changelog ${cmc7_packaging_out}/changelog.Debian)

function(cmc7_debian_docs package component)
  install(FILES ${cmc7_packaging_src}/copyright ${cmc7_packaging_out}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# The library: pkg-config file (the CMake package comes from component/).
configure_file(${cmc7_packaging_src}/cmc7.pc.in ${cmc7_packaging_out}/cmc7.pc @ONLY)
install(FILES ${cmc7_packaging_out}/cmc7.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library)
cmc7_debian_docs(libcmc7-dev library)
set(CPACK_COMPONENTS_ALL library)

if(CMC7_BUILD_CLI)
  if(CMC7_MAN_PAGES)
    cmc7_man_page(cmc7 tool)
  endif()
  install(FILES ${cmc7_packaging_src}/cmc7.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME cmc7 COMPONENT tool)
  cmc7_debian_docs(cmc7 tool)
  list(APPEND CPACK_COMPONENTS_ALL tool)
endif()

if(CMC7_BUILD_APP)
  if(CMC7_MAN_PAGES)
    cmc7_man_page(cmc7-janela window)
  endif()
  install(FILES ${cmc7_packaging_src}/cmc7-janela.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${cmc7_packaging_src}/cmc7-janela.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
  cmc7_debian_docs(cmc7-janela window)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()

# The Debian packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cmc7)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX}) # where cmc7.pc says
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMC7_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libcmc7-dev)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SOURCE cmc7)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SUGGESTS "cmake, pkg-config")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "CMC-7 band of Brazilian cheques - C++ library
The C++20 class TCMC7 checks, splits and generates the CMC-7 magnetic band
printed at the foot of Brazilian bank cheques: 30 digits in three groups with
three check digits. It also computes the check digits of the cheque's top
line. Standard library only.

This package holds the static library, its header CMC7.h, the CMake package
(find_package(CMC7)) and the pkg-config file (cmc7).

Em português: a classe C++ TCMC7 valida, separa e gera a banda magnética
CMC-7 dos cheques brasileiros e calcula os dígitos da linha superior.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME cmc7)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "CMC-7 band of Brazilian cheques - command-line tool
The cmc7 tool works on the CMC-7 magnetic band of Brazilian bank cheques in
batches: it validates every line of files of captured bands and splits them
into clearing code, bank, branch, account and cheque number (tab-separated,
CSV or JSON Lines); it generates bands from the cheque's top line, one or a
CSV file of them; and it computes the top line's check digits.

Em português: a ferramenta cmc7 valida e separa em lote as bandas CMC-7
capturadas por leitoras de cheques, gera bandas a partir da linha superior
do cheque e calcula os dígitos C1, C2, C3 e o da agência.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME cmc7-janela)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SOURCE cmc7)
# Its libraries come from dpkg-shlibdeps (libqt6gui6 also carries the X11
# and offscreen platform plugins).  Qt's Portuguese texts (context menus,
# standard buttons) are data read at run time: without them the window
# still works, in English there, so they are recommended.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "CMC-7 band of Brazilian cheques - desktop window
A Qt window for one cheque at a time: type the top line of a Brazilian bank
cheque and generate its CMC-7 magnetic band, or paste a band delivered by a
cheque reader and validate it and split it into its parts. The window speaks
Portuguese.

Em português: uma janela para gerar a banda magnética CMC-7 a partir da
linha superior do cheque e validar a banda capturada por uma leitora.")

include(CPack)
