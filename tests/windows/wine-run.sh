#!/usr/bin/env bash
# Runs a Windows program under Wine for the end-to-end tests, in the Wine prefix the Windows
# stage made ($WINEPREFIX), with a watchdog: a run that has not ended after
# $PANACELLA_WINE_WATCHDOG seconds (default 300) is killed. Its exit status is the program's.
#
#   wine-run.sh PROGRAM.exe
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
wineEnv
# The last run's Wine server lingers a few seconds after its program: it is ended and waited for,
# so that every run starts its own.
wineserver -k 2>/dev/null
wineserver -w
exec timeout -s KILL "${PANACELLA_WINE_WATCHDOG:-300}" "$WINELOADER" "$@"
