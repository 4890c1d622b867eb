#!/usr/bin/env bash
# The asset tools refuse bad arguments with a message and status 2 instead of crashing, and
# still do their work on good ones.
#
#   tests/tools/badargs.sh <rendermod> <assetc>
set -u
rendermod="$1"
assetc="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# refuse <what it should name> <command...>: status 2, a line on stderr naming the fault, no
# output file left behind.
refuse() {
    local says="$1"
    shift
    rm -f "$work/out"
    "$@" >"$work/stdout" 2>"$work/stderr"
    local st=$?
    if [ "$st" -ne 2 ] || ! grep -qi -- "$says" "$work/stderr" || [ -e "$work/out" ]; then
        echo "FAIL: $* -> status $st, stderr: $(cat "$work/stderr")"
        failed=1
    fi
}

refuse "no flavour" "$rendermod" "" 1 "$work/out"
refuse "not a built-in music module" "$rendermod" 7 1 "$work/out"
refuse "not a built-in music module" "$rendermod" 0 1 "$work/out"
refuse "not a built-in music module" "$rendermod" 25 1 "$work/out"
refuse "not a built-in music module" "$rendermod" 99999999999 1 "$work/out"
refuse "length '-1'" "$rendermod" 11 -1 "$work/out"
refuse "length '0'" "$rendermod" 11 0 "$work/out"
refuse "length 'abc'" "$rendermod" 11 abc "$work/out"
refuse "length ''" "$rendermod" 11 "" "$work/out"
refuse "cannot open" "$rendermod" "$work/missing.it" 1 "$work/out"
refuse "flavour '25'" "$assetc" table "$work/out" 0 25
refuse "flavour '-1'" "$assetc" table "$work/out" -1
refuse "flavour 'x'" "$assetc" table "$work/out" 3 x

# The same tools with good arguments.
if ! "$rendermod" 11 0.1 "$work/ok.wav" >/dev/null || [ ! -s "$work/ok.wav" ]; then
    echo "FAIL: rendermod 11 0.1 did not write its file"
    failed=1
fi
if ! "$assetc" table "$work/ok.cpp" 0 24 || ! grep -q 'yx,' "$work/ok.cpp"; then
    echo "FAIL: assetc table 0 24 did not write its table"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "tools refuse bad arguments: all cases passed"
exit "$failed"
