#!/usr/bin/env bash
# The program's own files as a second local user finds them: the lock
# another user (or anyone) put in place first, the log, the private
# temporary folder. Runs the real program and a probe as that user; needs
# root to switch users (exit 77: skipped otherwise).
set -euo pipefail

app=$1
probe=$2
source "$(dirname "$0")/../support/second_user.sh"

work=$(mktemp -d)
chmod 755 "$work"
# A claim of this test's own, never the one a running copy holds.
suffix="test_$$"
lock=/tmp/Quorvane_SingleInstance_Mutex_$suffix.lock
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  rm -rf "$work" "$lock"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

home=$work/home
mkdir -p "$home" && chown "$user" "$home"
log=$home/data/kestrun/Velmora/cache/logs/velmora.log

# The program as the second user, without a display: once it has the claim
# it fails to open a window, which is how a taken claim shows here.
run_as_user() {
  local status=0
  timeout 20 runuser -u "$user" -- env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" \
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QUORVANE_INSTANCE="$suffix" \
    "$app" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -ne 124 ] || fail "$1: the start hung"
  echo "$status"
}

precious=$work/precious
reset_precious() { rm -f "$precious"; echo secret >"$precious"; chmod 600 "$precious"; }
precious_untouched() {
  [ "$(cat "$precious")" = secret ] || fail "$1: the other user's file was changed"
  [ "$(stat -c %a "$precious")" = 600 ] || fail "$1: the other user's file got mode $(stat -c %a "$precious")"
}

# --- the lock: what stands at its path -> what the start does
expect_refused() {
  local what=$1 status
  rm -f "$log"
  status=$(run_as_user "$what")
  [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1"
  grep -q '^Error: single-instance lock not taken: ' "$work/err" || fail "$what: no reason on standard error"
  grep -q '\] single-instance lock not taken: ' "$log" || fail "$what: no reason in the log"
}

reset_precious; rm -rf "$lock"
cp "$precious" "$lock"; chmod 600 "$lock"
expect_refused "another user's 0600 file"
rm -f "$lock"

mkfifo "$lock"; expect_refused "a pipe"; rm -f "$lock"
ln -s "$precious" "$lock"; expect_refused "a symbolic link"; precious_untouched "a symbolic link"; rm -f "$lock"
mkdir "$lock"; expect_refused "a folder"; rmdir "$lock"
ln "$precious" "$lock"; expect_refused "a hard link"; precious_untouched "a hard link"
# Root starting it must not open a root-only file to everyone either.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_DATA_HOME="$work/rootdata" QUORVANE_INSTANCE="$suffix" \
  timeout 20 "$app" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q 'single-instance lock not taken' "$work/err" || fail "root took a hard-linked lock"
precious_untouched "a hard link started by root"
rm -f "$lock"

# Another user's copy holds the claim: a second copy, silent, status 0.
touch "$lock"; chmod 666 "$lock"
# The holder becomes the sleep itself, so ending it gives the lock back.
( exec 9<"$lock" && flock -x 9 && exec sleep 60 ) </dev/null >/dev/null 2>&1 &
holder=$!
for _ in $(seq 50); do flock -n "$lock" true 2>/dev/null || break; sleep 0.1; done
status=$(run_as_user "a running copy")
[ "$status" -eq 0 ] || fail "a second copy exited with $status"
[ ! -s "$work/err" ] || fail "a second copy wrote to standard error: $(cat "$work/err")"
kill "$holder"; wait "$holder" 2>/dev/null || true; holder=""
rm -f "$lock"

# Nothing there: the claim is taken (the window then fails without a display).
status=$(run_as_user "nothing")
grep -q 'single-instance lock not taken' "$work/err" && fail "a free claim was refused: $(cat "$work/err")"
[ "$(stat -c %a "$lock")" = 666 ] || fail "a new lock file has mode $(stat -c %a "$lock"), not 666"
rm -f "$lock"

# --- the log: a pipe or a link in its place
rm -f "$log"; mkfifo "$log"; chown "$user" "$log"
run_as_user "a pipe at the log" >/dev/null
rm -f "$log"
reset_precious; ln -s "$precious" "$log"
run_as_user "a link at the log" >/dev/null
precious_untouched "a link at the log"
rm -f "$log"

# --- the private temporary folder, left loose with a planted link
tmp=$work/tmp
mkdir -p "$tmp"; chmod 1777 "$tmp"
mine=$tmp/quorvane-$(id -u "$user")
mkdir "$mine"; chown "$user" "$mine"; chmod 777 "$mine"
mkdir "$work/elsewhere"; chmod 777 "$work/elsewhere"
ln -s "$work/elsewhere" "$mine/Velmora"
answer=$(runuser -u "$user" -- env TMPDIR="$tmp" "$probe" || true)
case $answer in refused:*) ;; *) fail "a planted Velmora link was used: $answer" ;; esac
[ -z "$(ls -A "$work/elsewhere")" ] || fail "something was made in the planted folder"
rm "$mine/Velmora"
mkdir "$mine/Velmora"
answer=$(runuser -u "$user" -- env TMPDIR="$tmp" "$probe" || true)
case $answer in refused:*) ;; *) fail "a Velmora folder of another user was used: $answer" ;; esac
rmdir "$mine/Velmora"
answer=$(runuser -u "$user" -- env TMPDIR="$tmp" "$probe")
[ "$answer" = "$mine" ] || fail "the user's own loose folder was not taken back: $answer"
for level in "$mine" "$mine/Velmora" "$mine/Velmora/backups"; do
  [ "$(stat -c %a:%U "$level")" = "700:$user" ] || fail "$level is $(stat -c %a:%U "$level")"
done
echo "second user test passed"
