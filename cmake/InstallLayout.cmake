# Where the programs find their files: beside the executable, as the install lays them out.
# The build tree mirrors that layout around build/bin, so that a program never reads the
# source tree and runs the same built or installed.
include(GNUInstallDirs)

# brisquel_path_from_bin(VAR <install folder under the prefix>): BRISQUEL_INSTALL_<VAR> is that
# folder, for the install rules; VAR is it relative to the programs' folder, and
# BRISQUEL_BUILD_<VAR> the same place in the build tree.
function(brisquel_path_from_bin var folder)
  set(BRISQUEL_INSTALL_${var} ${folder} PARENT_SCOPE)
  file(RELATIVE_PATH relative ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${folder})
  set(${var} ${relative} PARENT_SCOPE)
  get_filename_component(built ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${relative} ABSOLUTE)
  set(BRISQUEL_BUILD_${var} ${built} PARENT_SCOPE)
endfunction()

brisquel_path_from_bin(DATA_DIR ${CMAKE_INSTALL_DATADIR}/brisquel)
brisquel_path_from_bin(ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
brisquel_path_from_bin(MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/brisquel)
add_compile_definitions(
  BRISQUEL_DATA_DIR_FROM_BIN="${DATA_DIR}"
  BRISQUEL_ICON_DIR_FROM_BIN="${ICON_DIR}"
  BRISQUEL_MODULE_DIR_FROM_BIN="${MODULE_DIR}")

# The bundled data in the build tree: links to the source folders.
file(MAKE_DIRECTORY ${BRISQUEL_BUILD_DATA_DIR})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/locale ${BRISQUEL_BUILD_DATA_DIR}/locale SYMBOLIC)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/dataserver/data ${BRISQUEL_BUILD_DATA_DIR}/dataserver SYMBOLIC)
