#!/bin/sh
# Installs the build under a fresh prefix and checks that every file is where Linux keeps it,
# that `man` finds the manual page there, and that the installed program's help look-up finds the
# help file in the documentation folder. Usage: install_layout.sh BUILD_DIR HELP_FILE_TEST
set -u
build=$1
help_test=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "cmake --install"; }
rm -f "$prefix.log"

for file in \
    bin/nalder-tarvex \
    bin/nalder-tarvex-cli \
    share/doc/nalder-tarvex/nalder-tarvexReadme.txt \
    share/doc/nalder-tarvex/copyright \
    share/doc/nalder-tarvex/changelog.Debian.gz \
    share/man/man1/nalder-tarvex.1.gz \
    share/man/man1/nalder-tarvex-cli.1.gz \
    share/applications/nalder-tarvex.desktop \
    share/metainfo/com.nalder.tarvex.metainfo.xml \
    share/icons/hicolor/scalable/apps/nalder-tarvex.svg \
    share/icons/hicolor/48x48/apps/nalder-tarvex.png \
    share/icons/hicolor/256x256/apps/nalder-tarvex.png; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
# Nothing but programs in bin/.
for file in "$prefix"/bin/*; do
    case "$file" in
        "$prefix/bin/nalder-tarvex" | "$prefix/bin/nalder-tarvex-cli") ;;
        *) fail "${file#"$prefix"/} is in bin/" ;;
    esac
done
for size in 48 256; do
    identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/nalder-tarvex.png" |
        grep -qx "${size}x${size}" || fail "the ${size} px icon is not ${size}x${size}"
done

page=$(man -M "$prefix/share/man" -w nalder-tarvex 2>&1)
[ "$page" = "$prefix/share/man/man1/nalder-tarvex.1.gz" ] || fail "man -w found '$page'"
MANWIDTH=80 man -M "$prefix/share/man" -P cat nalder-tarvex 2>/dev/null | grep -q cap_net_bind_service ||
    fail "man nalder-tarvex does not show the rights"

page=$(man -M "$prefix/share/man" -w nalder-tarvex-cli 2>&1)
[ "$page" = "$prefix/share/man/man1/nalder-tarvex-cli.1.gz" ] || fail "man -w found '$page'"
MANWIDTH=80 man -M "$prefix/share/man" -P cat nalder-tarvex-cli 2>/dev/null | grep -q password-stdin ||
    fail "man nalder-tarvex-cli does not show the password options"
# The installed tool starts without a display and without the build tree.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/nalder-tarvex-cli" --version)" = \
    "$("$prefix/bin/nalder-tarvex" --version | sed 's/^nalder-tarvex /nalder-tarvex-cli /')" ] ||
    fail "nalder-tarvex-cli --version does not match the window's"

NT_INSTALLED_PROGRAM="$prefix/bin/nalder-tarvex" "$help_test" --gtest_filter='InstalledProgram.*' ||
    fail "the installed program's help look-up"
exit $status
