#!/usr/bin/env bash
# Installs KQ-Zerbane the ways the manual describes and checks that exactly the right files land in the
# right places, that hosts load the installed plug-ins and that uninstall takes exactly those files away.
# Everything goes below a temporary folder, which is also HOME, so the real home and /usr stay untouched.
#
# Usage: install-test.sh MODE BUILD_DIR CONFIGURED_PREFIX BUNDLE_TESTS STANDALONE
#   MODE: user_prefix | system_prefix | build_targets | debian_package | standalone_links
set -euo pipefail

mode=$1 build=$2 configured_prefix=$3 bundle_tests=$4 standalone=$5
arch_dir="$(uname -m)-linux"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kq-install-test.XXXXXX")
saved="$scratch/saved"
mkdir "$saved"

# The build tree's install record and CMake's manifest describe the developer's own installs: they are
# set aside while the test installs and put back afterwards.
kept_files=(install_record.txt install_manifest.txt)
for f in "${kept_files[@]}"; do
    if [ -e "$build/$f" ]; then mv "$build/$f" "$saved/$f"; fi
done

restore() {
    for f in "${kept_files[@]}"; do
        rm -f "$build/$f"
        if [ -e "$saved/$f" ]; then mv "$saved/$f" "$build/$f"; fi
    done
    rm -rf "$scratch"
}
trap restore EXIT

export HOME="$scratch/home"
mkdir "$HOME"
unset DESTDIR LV2_PATH

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a command with its output in a log that is shown only when it fails.
quietly() {
    local log="$scratch/command.log"
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        fail "command failed: $*"
    fi
}

# The files one install writes: the bundles into their plug-in folders, the rest below the prefix.
expected_files() {
    local vst3=$1 lv2=$2 prefix=$3
    sort <<EOF
$vst3/KQ-Zerbane.vst3/Contents/$arch_dir/KQ-Zerbane.so
$lv2/KQ-Zerbane.lv2/dsp.ttl
$lv2/KQ-Zerbane.lv2/libKQ-Zerbane.so
$lv2/KQ-Zerbane.lv2/manifest.ttl
$lv2/KQ-Zerbane.lv2/presets.ttl
$lv2/KQ-Zerbane.lv2/ui.ttl
$prefix/bin/KQ-Zerbane
$prefix/bin/kq-zerbane-render
$prefix/share/applications/kq-zerbane.desktop
$(for size in 16 22 24 32 48 64 128 256 512; do echo "$prefix/share/icons/hicolor/${size}x$size/apps/kq-zerbane.png"; done)
$prefix/share/icons/hicolor/scalable/apps/kq-zerbane.svg
$prefix/share/man/man1/KQ-Zerbane.1.gz
$prefix/share/man/man1/kq-zerbane-render.1.gz
$prefix/share/metainfo/audio.kqstudio.kq_zerbane.metainfo.xml
$prefix/share/doc/kq-zerbane/changelog.gz
$prefix/share/doc/kq-zerbane/copyright
$prefix/share/doc/kq-zerbane/manual.md
$prefix/share/doc/kq-zerbane/screenshot.png
$prefix/share/doc/kq-zerbane/static-curves.png
$prefix/share/doc/kq-zerbane/unit-panel.png
$prefix/share/doc/kq-zerbane/zoom-150.png
$prefix/share/doc/kq-zerbane/fonts/GUST-FONT-LICENSE.txt
$prefix/share/doc/kq-zerbane/fonts/OFL-Lato.txt
$prefix/share/doc/kq-zerbane/fonts/README
$prefix/share/doc/kq-zerbane/fonts/README-TeX-Gyre-Adventor.txt
EOF
}

# Every file and link below ROOT, and nothing else, is on the expected list.
check_files() {
    local root=$1 expected=$2
    diff -u <(echo "$expected") <(find "$root" \( -type f -o -type l \) | sort) \
        || fail "the files below $root are not the expected ones (- expected, + found)"
}

# Exactly these paths (folders included) exist below ROOT.
check_tree() {
    local root=$1
    shift
    diff -u <(printf '%s\n' "$@" | sort) <(find "$root" | sort) \
        || fail "below $root there should be only the listed paths (- expected, + found)"
}

check_desktop_entry() {
    local entry=$1 exec=$2
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
    grep -qxF "Exec=$exec" "$entry" || fail "$entry does not start $exec: $(grep '^Exec=' "$entry")"
    grep -qxF "Icon=kq-zerbane" "$entry" || fail "$entry does not name the kq-zerbane icon"
}

# The programs are executable and run; the renderer lists the 21 factory programs.
check_programs() {
    local bin=$1
    [ -x "$bin/KQ-Zerbane" ] || fail "$bin/KQ-Zerbane is not executable"
    local programs
    programs=$("$bin/kq-zerbane-render" --list-programs) || fail "the installed renderer does not run"
    [ "$(wc -l <<<"$programs")" -eq 21 ] || fail "the installed renderer lists $(wc -l <<<"$programs") programs"
}

# The package names in a relationship field of a .deb, one a line, without versions.
package_names() {
    dpkg-deb -f "$1" "$2" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | grep .
}

check_stripped() {
    local f
    for f in "$@"; do
        if readelf -S "$f" | grep -q '\.symtab'; then fail "$f still has its symbol table"; fi
    done
}

# Every link of the installed manual resolves inside the installed folder: relative paths to files there,
# anchors to one of its headings (named as Markdown renderers name them).
check_manual_links() {
    local doc=$1
    local manual="$doc/manual.md" target path anchor
    [ -f "$manual" ] || fail "no manual in $doc"
    local anchors
    anchors=$(sed -n 's/^#\{1,6\} //p' "$manual" | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g')
    while read -r target; do
        case "$target" in
        http://* | https://* | mailto:*) continue ;;
        esac
        path=${target%%#*}
        anchor=${target#"$path"}
        anchor=${anchor#\#}
        if [ -n "$path" ]; then
            [ -e "$doc/$path" ] || fail "the installed manual links $target, which is not installed"
        elif ! grep -qxF -- "$anchor" <<<"$anchors"; then
            fail "the installed manual links #$anchor, which is none of its headings"
        fi
    done < <(grep -o '](\([^)]*\))' "$manual" | sed 's/^](//; s/)$//; s/ .*//')
}

# The installed manual pages format without a warning, and the icons are the sizes their folders name.
check_man_pages() {
    local share=$1 page warnings
    for page in KQ-Zerbane kq-zerbane-render; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "the manual page of $page has warnings: $warnings"
        zcat "$share/man/man1/$page.1.gz" | grep -q '^\.SH NAME' || fail "the manual page of $page has no NAME section"
    done
}

check_icons() {
    local icons=$1/icons/hicolor size
    for size in 16 22 24 32 48 64 128 256 512; do
        [ "$(identify -format '%wx%h' "$icons/${size}x$size/apps/kq-zerbane.png")" = "${size}x$size" ] \
            || fail "the ${size} px icon is not ${size}x$size"
    done
}

# Software centres read the metainfo together with the desktop entry it launches.
check_appstream() {
    local prefix=$1 log="$scratch/appstream.log"
    appstreamcli validate-tree --no-net --pedantic "$prefix" >"$log" 2>&1 \
        || { cat "$log" >&2; fail "the AppStream metainfo below $prefix does not validate"; }
}

# The test hosts find and run the installed plug-ins in the given VST3 and LV2 folders.
check_hosts_load() {
    local log="$scratch/hosts.log"
    if ! DISPLAY=:99999 ZB_VST3_FOLDER="$1" LV2_PATH="$2" "$bundle_tests" >"$log" 2>&1; then
        cat "$log" >&2
        fail "the test hosts did not load the plug-ins installed in $1 and $2"
    fi
}

case "$mode" in
user_prefix)
    # Folders a user already has stay, and so does anything else in the plug-in folders.
    mkdir -p "$HOME/.local/bin" "$HOME/.config"
    quietly cmake --install "$build" --prefix "$HOME/.local"

    check_files "$HOME" "$(expected_files "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local")"
    check_desktop_entry "$HOME/.local/share/applications/kq-zerbane.desktop" "$HOME/.local/bin/KQ-Zerbane"
    check_manual_links "$HOME/.local/share/doc/kq-zerbane"
    check_man_pages "$HOME/.local/share"
    check_icons "$HOME/.local/share"
    check_appstream "$HOME/.local"
    check_programs "$HOME/.local/bin"
    check_hosts_load "$HOME/.vst3" "$HOME/.lv2"

    mkdir "$HOME/.lv2/Other.lv2"
    echo "# another plug-in" >"$HOME/.lv2/Other.lv2/manifest.ttl"
    quietly cmake --build "$build" --target uninstall
    check_tree "$HOME" "$HOME" "$HOME/.config" "$HOME/.local" "$HOME/.local/bin" \
        "$HOME/.lv2" "$HOME/.lv2/Other.lv2" "$HOME/.lv2/Other.lv2/manifest.ttl"
    [ ! -e "$build/install_record.txt" ] || fail "uninstall kept its record"
    ;;

system_prefix)
    root="$scratch/root"
    mkdir "$root"
    DESTDIR="$root" quietly cmake --install "$build" --prefix /usr --strip

    check_files "$root" "$(expected_files "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr")"
    check_tree "$HOME" "$HOME"
    check_desktop_entry "$root/usr/share/applications/kq-zerbane.desktop" /usr/bin/KQ-Zerbane
    check_stripped "$root/usr/bin/KQ-Zerbane" "$root/usr/bin/kq-zerbane-render" \
        "$root/usr/lib/vst3/KQ-Zerbane.vst3/Contents/$arch_dir/KQ-Zerbane.so" "$root/usr/lib/lv2/KQ-Zerbane.lv2/libKQ-Zerbane.so"
    check_programs "$root/usr/bin"
    check_hosts_load "$root/usr/lib/vst3" "$root/usr/lib/lv2"

    # The record holds the real paths, so uninstall needs no DESTDIR.
    quietly cmake --build "$build" --target uninstall
    check_tree "$root" "$root"
    ;;

build_targets)
    # An install elsewhere first, then the install target at the configured prefix: one uninstall takes
    # both away, and with them the scratch roots they created.
    first="$scratch/first"
    DESTDIR="$first" quietly cmake --install "$build" --prefix /opt/kq-zerbane
    root="$scratch/root"
    prefix="$root$configured_prefix"
    DESTDIR="$root" quietly cmake --build "$build" --target install
    check_files "$root" "$(expected_files "$prefix/lib/vst3" "$prefix/lib/lv2" "$prefix")"

    quietly cmake --build "$build" --target uninstall
    for r in "$first" "$root"; do
        [ ! -e "$r" ] || fail "uninstall left what an install created: $(find "$r")"
    done

    if cmake --build "$build" --target uninstall >"$scratch/again.log" 2>&1; then
        fail "a second uninstall claimed to remove something"
    fi
    grep -q "Nothing to uninstall" "$scratch/again.log" || fail "a second uninstall did not say why it failed"
    ;;

debian_package)
    quietly cmake --build "$build" --target package
    deb=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$scratch/command.log")
    [ -f "$deb" ] || fail "the package target named no package"
    [ ! -e "$build/install_record.txt" ] || fail "the package's staging install was recorded for uninstall"

    [ "$(dpkg-deb -f "$deb" Package)" = kq-zerbane ] || fail "wrong package name"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
    [ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "wrong section"

    # The libraries the code links (found by dpkg-shlibdeps), the X11 libraries the framework opens
    # itself, and no JACK: the framework loads it only when it is there.
    depends=$(package_names "$deb" Depends)
    for library in libc6 libstdc++6 libasound2 libfreetype6 libflac12 libpng16-16 libx11-6 libxext6; do
        grep -qxF "$library" <<<"$depends" || fail "Depends lacks $library: $(dpkg-deb -f "$deb" Depends)"
    done
    if grep -qi jack <<<"$depends"; then fail "Depends names JACK: $(dpkg-deb -f "$deb" Depends)"; fi
    package_names "$deb" Recommends | grep -qxF xdg-utils || fail "xdg-utils is not recommended"

    # Owned by root and writable by nobody else.
    if dpkg-deb -c "$deb" | awk '$2 != "root/root" || $1 ~ /^.....w|^........w/' | grep .; then
        fail "the package has entries not owned by root or writable by group or others"
    fi

    root="$scratch/root"
    dpkg -x "$deb" "$root"
    check_files "$root" "$(expected_files "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr")"
    check_desktop_entry "$root/usr/share/applications/kq-zerbane.desktop" /usr/bin/KQ-Zerbane
    check_stripped "$root/usr/bin/KQ-Zerbane" "$root/usr/lib/vst3/KQ-Zerbane.vst3/Contents/$arch_dir/KQ-Zerbane.so" \
        "$root/usr/lib/lv2/KQ-Zerbane.lv2/libKQ-Zerbane.so"
    check_manual_links "$root/usr/share/doc/kq-zerbane"
    check_man_pages "$root/usr/share"
    check_appstream "$root/usr"
    check_programs "$root/usr/bin"
    check_hosts_load "$root/usr/lib/vst3" "$root/usr/lib/lv2"

    # Debian's own checks, the pedantic and informational ones included (hardening among them).
    if [ "${ZB_LINTIAN:-ON}" = ON ]; then
        if ! lintian --info --pedantic --fail-on error,warning,info,pedantic "$deb" >"$scratch/lintian.log" 2>&1 \
            || grep -q '^[EWIPX]: ' "$scratch/lintian.log"; then
            cat "$scratch/lintian.log" >&2
            fail "lintian reports on the package"
        fi
    fi
    ;;

standalone_links)
    # ALSA is linked; JACK is not, neither directly nor through another library.
    needed=$(readelf -d "$standalone" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    grep -qx 'libasound.so.2' <<<"$needed" || fail "the Standalone does not link ALSA: $needed"
    if ldd "$standalone" | grep -i jack; then fail "the Standalone loads JACK at start"; fi
    ;;

*)
    fail "unknown mode $mode"
    ;;
esac

echo "install-test $mode: passed"
