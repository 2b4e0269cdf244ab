#!/bin/sh
# A file dragged out of a running editor window with the real pointer (xdotool) onto a drop
# target in another process; the target must read the file from the private drag folder.
#   drag_out.sh HOST TARGET BUILD chord    the chord handle: a one-bar chord file
#   drag_out.sh HOST TARGET BUILD export   the export panel's roll, opened from the menu: the
#                                          notes the world has played
host="$1"
target="$2"
build="$3"
what="${4:-chord}"
log="$build/editor-drag-$what-host.log"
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
at() { echo $(( $1 + $2 * $3 / 560 )); }
if [ "$what" = export ]; then
    # "menu" at (489, 15, 59, 16), then "export midi" at (8, 140, 184, 16) of the menu card at
    # (342, 48); the roll lies at (166, 164, 146, 38) of the export card at (120, 159).
    xdotool mousemove --sync "$(at "$X" 518 "$WIDTH")" "$(at "$Y" 23 "$HEIGHT")" click 1; sleep 0.5
    xdotool mousemove --sync "$(at "$X" 442 "$WIDTH")" "$(at "$Y" 196 "$HEIGHT")" click 1; sleep 0.5
    sx=$(at "$X" 340 "$WIDTH")
    sy=$(at "$Y" 342 "$HEIGHT")
else
    # The chord handle sits at (12, 533).
    sx=$(at "$X" 20 "$WIDTH")
    sy=$(at "$Y" 542 "$HEIGHT")
fi

out="$home/dropped.mid"
"$target" $(( X + WIDTH + 20 )) 50 200 200 "$out" 60 > "$home/target.log" 2>&1 &
tpid=$!
for i in $(seq 1 50); do [ -f "$out.ready" ] && break; sleep 0.1; done

# The chord and the first notes come with the first ticks of the game: try a few times.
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
midicsv "$out" > "$home/dropped.csv" 2> "$home/midicsv.err"
[ -s "$home/midicsv.err" ] && { cat "$home/midicsv.err"; exit 1; }
ons=$(grep -c 'Note_on_c' "$home/dropped.csv")
offs=$(grep -c 'Note_off_c' "$home/dropped.csv")
if [ "$what" = export ]; then
    head -n 40 "$home/dropped.csv"
    [ "$(basename "$said")" = veltrane.mid ] || { echo "not the export file"; exit 1; }
    # Every note of the record has its note-off, in layer tracks after the conductor track.
    [ "$ons" -gt 0 ] && [ "$ons" -eq "$offs" ] || { echo "notes without their note-offs"; exit 1; }
    grep -q '^2, 0, Title_t, "\(pad\|steps\|fixed things\|wildlife\|nature\|weather\|your playing\)"' \
        "$home/dropped.csv" || { echo "no layer track"; exit 1; }
    exit 0
fi
cat "$home/dropped.csv"
# One bar at 120 BPM: every note-off 1920 ticks after the start.
bar=$(grep 'Note_off_c' "$home/dropped.csv" | grep -c '^2, 1920,')
[ "$offs" -gt 0 ] && [ "$offs" -eq "$bar" ] || { echo "not one bar of the chord"; exit 1; }
exit 0
