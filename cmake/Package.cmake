# The Debian package, made by scripts/package (cpack -G DEB).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qelvane)
set(CPACK_PACKAGE_VENDOR "Qelvane")
set(CPACK_PACKAGE_CONTACT "Qelvane developers <qelvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Qelvane迎客器: webcam greeter and watch post")
set(CPACK_PACKAGE_DESCRIPTION
    "Qelvane迎客器 shows a webcam live and watches it for visitors. When a change of the picture
is large enough and lasts, it greets the visitor with a spoken welcome or another sound,
writes the event into its list and can save snapshots. qelvane-watch runs the same
detection on video files and cameras without a desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QELVANE_HOMEPAGE})
# The shared libraries' packages come from dpkg-shlibdeps; these are what the program loads
# at run time without linking it: the GStreamer elements of the capture graph and the
# players, the sink of the desktop's sound server, H.264 decoding for qelvane-watch on
# footage, the CJK font the layout's "宋体" maps to, and the desktop's sound theme.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio, gstreamer1.0-libav, fonts-wqy-microhei | fonts-noto-cjk, sound-theme-freedesktop")
include(CPack)
