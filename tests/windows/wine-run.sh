#!/bin/sh
# Runs a Windows program under Wine for the end-to-end tests, in the Wine prefix the Windows
# stage made ($WINEPREFIX), with a watchdog: a run that has not ended after
# $PANACELLA_WINE_WATCHDOG seconds (default 300) is killed. Its exit status is the program's.
#
#   wine-run.sh PROGRAM.exe
set -u
# Debian's "wine" takes the 32-bit loader wherever wine32 is installed, though the game is a 64-bit
# program and the machine may run no 32-bit code at all: the 64-bit loader is asked for by name.
WINELOADER="$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine)"
export WINELOADER
# And the server itself, which Debian's wrapper would start to end the moment it has no client,
# even between two of the programs a start runs one after another.
[ -x /usr/lib/wine/wineserver64 ] && export WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to install Wine's .NET and HTML engines, no menu entries made for the program.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# The last run's Wine server lingers a few seconds after its program: it is ended and waited for,
# so that every run starts its own.
wineserver -k 2>/dev/null
wineserver -w
exec timeout -s KILL "${PANACELLA_WINE_WATCHDOG:-300}" "$WINELOADER" "$@"
