#!/bin/sh
# A real click (xdotool) in the middle of the play surface of a running editor window makes
# the bird sing: the host finds the call in the game's note record.
host="$1"
build="$2"
log="$build/editor-click-host.log"
home=$(mktemp -d /tmp/veltrane-click-XXXXXX)
trap 'rm -rf "$home"' EXIT

HOME="$home" "$host" > "$log" 2>&1 &
pid=$!

ready=""
for i in $(seq 1 150); do
    ready=$(grep '^ready' "$log" | head -n 1)
    [ -n "$ready" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$ready" ]; then
    echo "the window never became ready"; cat "$log"; kill "$pid" 2>/dev/null; exit 1
fi

set -- $ready
x=$(( $2 + $4 / 2 ))
y=$(( $3 + $5 / 4 ))
xdotool mousemove --sync "$x" "$y"
sleep 0.3
xdotool click 1
wait "$pid"
rc=$?
cat "$log"
exit $rc
