# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `make package` writes tarnwell_<version>_<arch>.deb into
# the build folder. Library dependencies come from the binaries (shlibdeps);
# what the program loads at run time without linking it is listed by hand.

set(TARNWELL_MAINTAINER "The Tarnwell developers <tarnwell@example.org>"
    CACHE STRING "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwell developers")
set(CPACK_PACKAGE_CONTACT ${TARNWELL_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories the package creates get the usual 0755 whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNWELL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: Qt's platform plugins
# (xcb, offscreen), the Japanese face of the windows and the Latin fallback.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic, fonts-dejavu-core")
# A sound server to capture from; PipeWire's PulseAudio service does as well.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
# parec and sox feed tarnwell-decode a live stream (see its manual page);
# pavucontrol sets the recording level; rigctld (libhamlib-utils) lets
# tarnwell-station tune the receiver.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pulseaudio-utils, sox, pavucontrol, libhamlib-utils")

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HF radio facsimile (weather fax) receiver")
# The summary above is the first line; this is the long text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarnwell receives radio facsimile, such as the weather charts sent on short
wave, from a communications receiver's audio output through the sound card.
It demodulates the 1500-2300 Hz signal, recognises the start and stop
signals, finds phasing lines and sync bars, and paints the picture as it
arrives, keeping every line at full resolution for saving.
.
The package also holds tarnwell-decode, which decodes recordings into
pictures without a window, and tarnwell-station, which receives charts by
a broadcast schedule, tunes the receiver through rigctl and keeps a web
page of them.")

include(CPack)
