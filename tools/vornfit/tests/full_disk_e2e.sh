#!/usr/bin/env bash
# A disk that fills while a command writes (full_disk/, loaded with
# LD_PRELOAD): at once, and after the first few kilobytes. Every command
# that writes a directory, or a file beside it, must fail with one line that
# gives the system's reason, and leave every file as it was, with no
# temporary behind; a bootstrap keeps its journal of the replicates that
# ended, and says so.
# With a number of ranks, a bootstrap under mpirun whose journal fills after
# its header, while rank 0 gathers the fits: it must end as one process
# does, with status 1 and the one line, not by MPI_Abort.
#   full_disk_e2e.sh <vornfit binary> <full_disk shim> <carcinoma.csv> [ranks]
set -u
vornfit=$1
shim=$2
csv=$3
ranks=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; shift; for f in "$@"; do echo "--- $f"; cat "$f"; done; exit 1; }

# A fitted, bootstrapped and exported directory, kept as it is.
kept=$work/kept
{
  "$vornfit" prepare "$csv" -o "$kept/d" --columns A,B,C,D,E,F,G --classes 2 &&
    "$vornfit" fit "$kept/d" --starts 2 && "$vornfit" bootstrap "$kept/d" --replicates 3 &&
    "$vornfit" export "$kept/d" --csv && "$vornfit" export "$kept/d" --json -o "$kept/export.json" &&
    "$vornfit" plot "$kept/d" -o "$kept/plot.html" &&
    "$vornfit" compare "$csv" --columns A,B,C,D,E,F,G --classes 1-2 --starts 1 -o "$kept/compare.csv"
} >"$work/setup" 2>&1 || fail "the setup failed" "$work/setup"
listing() { (cd "$1" && find . -printf '%p %y\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
listing "$kept" >"$work/before"

# Each command as it would change the files; the disk has room for `room` bytes.
commands=(
  "prepare $csv -o DIR/d --columns A,B,C,D,E,F --classes 3 --force"
  "fit DIR/d --starts 3 --seed 9"
  "bootstrap DIR/d --replicates 4 --seed 2"
  "export DIR/d --csv"
  "export DIR/d --json -o DIR/export.json"
  "plot DIR/d -o DIR/plot.html"
  "compare $csv --columns A,B,C,D,E,F,G --classes 1 --starts 1 -o DIR/compare.csv"
)
full_disk() {  # room command...
  local room=$1
  shift
  FULL_DISK_DIR=$work/dir FULL_DISK_BYTES=$room LD_PRELOAD=$shim ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0 \
    "$@" >"$work/stdout" 2>"$work/stderr"
}
journal="DIR/d/bootstrap.partial.csv keeps the replicates that ended: the same command with --resume goes on from them"
one_line() {  # what
  message=$(cat "$work/stderr")
  [ "$(wc -l <"$work/stderr")" -eq 1 ] && [[ $message =~ ^vornfit:\ $work/dir/[^\ ]+:\ cannot\ be\ written:\ No\ space\ left\ on\ device ]] ||
    fail "$1: not one line with the system's reason" "$work/stderr"
}

if [ -n "$ranks" ]; then
  # Room for the journal's header (as a bootstrap of one process writes
  # it) and a piece of its first row.
  rm -rf "$work/dir" && cp -a "$kept" "$work/dir"
  full_disk 3000 "$vornfit" bootstrap "$work/dir/d" --replicates 8 --seed 2
  header=$(awk '/^#/ { n += length($0) + 1; next } { print n + length($0) + 1; exit }' "$work/dir/d/bootstrap.partial.csv")
  rm -rf "$work/dir" && cp -a "$kept" "$work/dir"
  full_disk $((header + 10)) mpirun --allow-run-as-root --oversubscribe -np "$ranks" -x FULL_DISK_DIR -x FULL_DISK_BYTES \
    -x LD_PRELOAD -x ASAN_OPTIONS "$vornfit" bootstrap "$work/dir/d" --replicates 8 --seed 2 --jobs 1
  status=$?
  what="a bootstrap on $ranks ranks"
  [ "$status" -eq 1 ] || fail "$what: status $status" "$work/stderr"
  # mpirun says after it that a process ended with status 1.
  [ "$(grep -c '^vornfit: ' "$work/stderr")" -eq 1 ] && [ "$(head -1 "$work/stderr")" = \
    "vornfit: $work/dir/d/bootstrap.partial.csv: cannot be written: No space left on device; ${journal//DIR/$work/dir}" ] ||
    fail "$what: not the one line of the full journal" "$work/stderr"
  grep -q MPI_ABORT "$work/stderr" && fail "$what: ended by MPI_Abort" "$work/stderr"
  exit 0
fi

for room in 0 3000; do
  for command in "${commands[@]}"; do
    # compare's table is smaller than the room.
    [ "$room" -gt 0 ] && [ "${command%% *}" = compare ] && continue
    rm -rf "$work/dir" && cp -a "$kept" "$work/dir"
    read -r -a args <<<"${command//DIR/$work/dir}"
    full_disk "$room" "$vornfit" "${args[@]}"
    status=$?
    what="$command with room for $room bytes"
    [ "$status" -eq 1 ] || fail "$what: status $status" "$work/stderr"
    one_line "$what"
    if [ "${args[0]}" = bootstrap ] && [ "$room" -gt 0 ]; then
      # The replicates that ended are kept for --resume, and nothing else
      # changed; with no room for the journal's header there is none.
      [ "${message#*device}" = "; ${journal//DIR/$work/dir}" ] || fail "$what: the journal is not named" "$work/stderr"
      [ -f "$work/dir/d/bootstrap.partial.csv" ] || fail "$what: no journal"
      rm "$work/dir/d/bootstrap.partial.csv"
    else
      [ "${message#*device}" = "" ] || fail "$what: more than the reason" "$work/stderr"
    fi
    listing "$work/dir" >"$work/after"
    diff "$work/before" "$work/after" >"$work/diff" || fail "$what: the files changed" "$work/stderr" "$work/diff"
  done
done
exit 0
