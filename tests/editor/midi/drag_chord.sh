#!/bin/sh
# The chord under a running editor window, dragged with the real pointer (xdotool) onto a drop
# target in another process: the target must read a one-bar chord file from the drag folder.
host="$1"
target="$2"
build="$3"
log="$build/editor-drag-host.log"
home=$(mktemp -d /tmp/veltrane-drag-XXXXXX)
trap 'kill "$pid" "$tpid" 2>/dev/null; rm -rf "$home"' EXIT
unset XDG_RUNTIME_DIR XDG_CACHE_HOME

HOME="$home" "$host" > "$log" 2>&1 &
pid=$!
for i in $(seq 1 150); do
    grep -q '^ready' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
grep -q '^ready' "$log" || { echo "the window never became ready"; cat "$log"; exit 1; }

window=$(xdotool search --name veltrane | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# The chord handle sits at (12, 533) on the 560-unit design surface.
sx=$(( X + 20 * WIDTH / 560 ))
sy=$(( Y + 542 * HEIGHT / 560 ))

out="$home/dropped.mid"
"$target" $(( X + WIDTH + 20 )) 50 200 200 "$out" 60 > "$home/target.log" 2>&1 &
tpid=$!
for i in $(seq 1 50); do [ -f "$out.ready" ] && break; sleep 0.1; done

# The chord appears with the first ticks of the game: try a few times.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    sleep 1
    xdotool mousemove --sync "$sx" "$sy"; sleep 0.3
    xdotool mousedown 1; sleep 0.2
    xdotool mousemove --sync $(( sx + 10 )) "$sy"; sleep 0.4
    xdotool mousemove --sync $(( X + WIDTH + 60 )) 100; sleep 0.3
    xdotool mousemove --sync $(( X + WIDTH + 100 )) 150; sleep 0.5
    xdotool mouseup 1; sleep 1
    kill -0 "$tpid" 2>/dev/null || break
done

wait "$tpid"
rc=$?
said=$(cat "$home/target.log")
echo "dropped: $said"
[ "$rc" -eq 0 ] || { echo "the drop target read no file (exit $rc)"; exit 1; }
case "$said" in
    "$home/.cache/veltrane/"*.mid) ;;
    *) echo "the dropped file is not in the drag folder"; exit 1 ;;
esac
[ "$(stat -c %a "$home/.cache/veltrane")" = 700 ] || { echo "the drag folder is open to others"; exit 1; }
cmp -s "$out" "$said" || { echo "the target read other bytes than the file holds"; exit 1; }
# One bar at 120 BPM: every note-off 1920 ticks after the start.
midicsv "$out" > "$home/dropped.csv" 2> "$home/midicsv.err"
[ -s "$home/midicsv.err" ] && { cat "$home/midicsv.err"; exit 1; }
cat "$home/dropped.csv"
offs=$(grep -c 'Note_off_c' "$home/dropped.csv")
bar=$(grep 'Note_off_c' "$home/dropped.csv" | grep -c '^2, 1920,')
[ "$offs" -gt 0 ] && [ "$offs" -eq "$bar" ] || { echo "not one bar of the chord"; exit 1; }
exit 0
