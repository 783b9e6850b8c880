# cmake --install BUILD --prefix P, and cpack -G DEB from the same rules. The
# programs go to P/bin and their shared files to P/share/kivoplay, the place
# the installed programs look for them (bin/../share/kivoplay); each user's
# own copy of the songs and sounder.txt is made at the first start.
install(TARGETS kivoplay kv1 RUNTIME DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/tessary.fon ${KIVOPLAY_SAMPLE_SONGS} DESTINATION share/kivoplay)
install(FILES ${CMAKE_BINARY_DIR}/kivoplay.1 ${CMAKE_BINARY_DIR}/kv1.1 DESTINATION share/man/man1)
install(FILES desktop/kivoplay.desktop DESTINATION share/applications)
install(FILES desktop/kivoplay.xml DESTINATION share/mime/packages)
install(FILES desktop/kivoplay.thumbnailer DESTINATION share/thumbnailers)
foreach(size IN LISTS KIVOPLAY_ICON_SIZES)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}/kivoplay.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES desktop/copyright DESTINATION share/doc/kivoplay)

set(CPACK_PACKAGE_NAME kivoplay)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the KivoPlay contributors")
set(CPACK_PACKAGE_CONTACT "the KivoPlay contributors <kivoplay@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven player of KV1 songs")
set(CPACK_PACKAGE_DESCRIPTION
    "KivoPlay shows a KV1 song's score a page at a time, plays it on a PC speaker, an OPL2 FM synthesizer or MIDI, and prints it on a dot-matrix printer, on a virtual PC of its own. kv1 converts songs to MIDI, WAV, FLAC, PDF and PNG, and ABC tunes and MIDI melodies to songs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The default synthesizer's soundfont; the libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
