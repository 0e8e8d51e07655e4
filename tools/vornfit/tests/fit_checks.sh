# Sourced by the end-to-end scripts of fits.
# fail MESSAGE FILE...: prints the message and the files, and exits 1.
fail() { echo "$1"; shift; for f in "$@"; do echo "--- $f"; cat "$f"; done; exit 1; }

# same_fit_files A B: whether two fitted directories hold the same files with the same bytes, but for each
# fit's time (the last column of starts.csv, and so its digest in
# fit.sha256); it prints the first that differs.
same_fit_files() {
  local a=$1 b=$2 f
  [ "$(ls "$a")" = "$(ls "$b")" ] || { echo "the fits wrote other files"; return 1; }
  for f in $(ls "$a"); do
    if [ "$f" = starts.csv ]; then
      diff <(sed 's/,[^,]*$//' "$a/$f") <(sed 's/,[^,]*$//' "$b/$f") >/dev/null
    elif [ "$f" = fit.sha256 ]; then
      diff <(grep -v '  starts.csv$' "$a/$f") <(grep -v '  starts.csv$' "$b/$f") >/dev/null
    else
      cmp -s "$a/$f" "$b/$f"
    fi || { echo "$f differs"; return 1; }
  done
}
