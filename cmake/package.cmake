# The Debian package: `cpack -G DEB` in the build folder. It holds what the install rules lay
# out under /usr plus the logon autostart entry; the store's own files in /etc/brivatag/ are never
# part of it, so installing, upgrading and removing it leave them alone, and every user's data
# folder too.
set(CPACK_PACKAGE_NAME brivatag)
# The build's version, which grows with every commit: a newer package upgrades an older one.
set(CPACK_PACKAGE_VERSION ${BRIVATAG_VERSION})
set(CPACK_PACKAGE_CONTACT
    "Brivatag maintainers <maintainers@users.noreply.c-seed-428e8ba3.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Suggests a companion product at the checkout when a listed product is scanned")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Runs beside the point-of-sale program, watches the keyboard for barcode scanner bursts and "
    "shows a panel with a companion product; its button types that product's code into the "
    "point-of-sale window. Starts at logon for every user, with a data folder of that user's own "
    "into which each logon brings what /etc/brivatag/ holds.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# Libraries from the linked program; the trusted certificates for the HTTPS service on top.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
include(CPack)
