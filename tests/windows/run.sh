#!/usr/bin/env bash
# The Windows build's test stage: builds the zip with scripts/windows.sh (which installs what it
# lacks), checks what the zip holds and what the program needs, then runs the end-to-end tests on
# the program unpacked from it under Wine in Xvfb, each Wine run with a watchdog. Says how long
# each step took.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
source "$here/scripts/lib.sh"
triplet=x86_64-w64-mingw32
start=$SECONDS
took() { echo "windows stage: $1 after $((SECONDS - start)) s"; }

"$here/scripts/deps.sh" test # Xvfb, xdotool and GoogleTest for the harness
zip="$("$here/scripts/windows.sh" | tail -n 1)"
took "built $zip ($(stat -c %s "$zip") bytes)"

unpacked="$(mktemp -d /tmp/panacella-windows-XXXXXX)"
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
exe="$unpacked/panacella.exe"
fail=0
check() { # check WHAT COMMAND...: runs the command, says what failed
    if ! "${@:2}"; then
        echo "FAILED: $1"
        fail=1
    fi
}
check "the zip holds panacella.exe, README.txt and LICENSE.txt, nothing else" \
    test "$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')" = \
    "./LICENSE.txt ./README.txt ./panacella.exe "
# README.txt is the Windows player's own, short, in Windows line ends: none of the Linux build's
# commands or its pictures, and what a player needs to know.
readme="$unpacked/README.txt"
check "README.txt has Windows line ends on every line" \
    test "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")"
check "README.txt is short" test "$(wc -l <"$readme")" -le 80
check "README.txt says nothing of the Linux build" \
    test -z "$(grep -n -E '\./play|apt-get|sudo|\.png|cmake|<!--' "$readme")"
for says in 'panacella.exe' 'SmartScreen' 'Run anyway' 'ache.dat' 'max.dat' 'F11' 'Escape' \
    'MIT licence' 'LICENSE.txt'; do
    check "README.txt says $says" grep -q -F "$says" "$readme"
done
# Only DLLs every 64-bit Windows has: the C runtime, the C++ library and the threads are linked in.
dlls="$("$triplet-objdump" -p "$exe" | awk '/DLL Name:/ { print toupper($3) }' | sort | tr '\n' ' ')"
echo "panacella.exe imports: $dlls"
for dll in $dlls; do
    case "$dll" in
    KERNEL32.DLL | USER32.DLL | GDI32.DLL | ADVAPI32.DLL | SHELL32.DLL | OLE32.DLL | MSVCRT.DLL | \
        WINMM.DLL | DDRAW.DLL | DSOUND.DLL | DINPUT.DLL | COMDLG32.DLL) ;;
    *) check "$dll is one of Windows' own DLLs" false ;;
    esac
done
check "a 64-bit program for the Windows desktop" \
    grep -q "file format pei-x86-64" <("$triplet-objdump" -f "$exe")
check "started as a windowed program, with no console" \
    grep -q "(Windows GUI)" <("$triplet-objdump" -p "$exe")
# The icon the library gives the window, and the version shown in the file's properties.
resources="$("$triplet-windres" -i "$exe" -J coff -O rc 2>/dev/null || true)"
check "the icon among its resources" \
    grep -q '^"ALLEGRO_ICON" 14 ' <<<"$resources"
check "the icon at its six sizes" grep -q 'Has 6 elements' <<<"$resources"
# The manifest Windows reads at start: run as the player who starts it, on the versions named,
# drawing its own pixels on every monitor's scale, with the current common controls.
manifest="$(awk '/^1 24 / { on = 1; next } on && /^END/ { exit } on && /^  "/' <<<"$resources" |
    sed 's/^  "//; s/\\n"$//; s/""/"/g')"
check "a manifest among its resources" test -n "$manifest"
for says in '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' \
    '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
    '>PerMonitorV2, PerMonitor</dpiAwareness>' \
    '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/> <!-- 7 -->' \
    '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/> <!-- 8 -->' \
    '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/> <!-- 8.1 -->' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/> <!-- 10 and 11 -->' \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
    'processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>'; do
    check "the manifest says $says" grep -q -F "$says" <<<"$manifest"
done
version="$(sed -n 's/^project(panacella VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
check "its version information says $version" \
    grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$resources"

# The tests' own build: the harness, and the Linux build (and its desktop icons) to compare with.
cmake -S "$here" --preset default >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target e2e_windows_tests package_files >/dev/null
took "built the tests"

# One Wine prefix for every run, made once and kept beside the build.
export WINEPREFIX="$here/build-windows/wineprefix"
wineEnv
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    env -u DISPLAY timeout 300 "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
    timeout 60 wineserver -w || true
    took "made the Wine prefix ($(du -sh "$WINEPREFIX" | cut -f1))"
fi

# The Windows build's own tests, and the shared ones of shared_tests.txt; a pattern there that
# names no test (a test renamed or removed) fails the stage instead of silently running less.
filter="WindowsE2E.*:WindowsClockE2E.*:WindowsIcon.*"
while read -r file pattern; do
    case "$file" in "" | "#"*) continue ;; esac
    check "$pattern names a test of the Windows harness" grep -q '^  ' \
        <("$here/build/e2e_windows_tests" --gtest_list_tests --gtest_filter="$pattern")
    filter+=":$pattern"
done <"$here/tests/windows/shared_tests.txt"
check "the end-to-end tests under Wine" env PANACELLA_WINDOWS_EXE="$exe" \
    timeout 1800 "$here/build/e2e_windows_tests" --gtest_filter="$filter"
# Measured, not checked (they depend on how busy the machine is): ticks a second and passes a
# tick under Wine (bench/windows_clock.cpp, built into the same program).
env PANACELLA_WINDOWS_EXE="$exe" timeout 600 "$here/build/e2e_windows_tests" \
    --gtest_filter="WindowsClockMeasure.*" | grep '^measured: ' || echo "not measured"
timeout 60 wineserver -k 2>/dev/null || true
took "ran the tests"
exit "$fail"
