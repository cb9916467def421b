#!/usr/bin/env bash
# How the program ends when it is told to and what it leaves behind: a
# window ended by SIGTERM (or SIGINT, SIGHUP) removes its journal file and
# exits 128 + the signal; a batch run whose script loops ends the same way;
# at start the journals of processes that are gone are removed, never a live
# instance's; the temporary file of a killed save goes when the project is
# opened again; and a generator that cannot write its file says which and
# why on standard error.
set -u
app=$1
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
work=$(mktemp -d)
appdir=$(dirname "$app")
scripts="$appdir/Scripts/CodeGen"
script=TerminationCli$$.vxs
trap 'rm -rf "$work"; rm -f "$scripts/$script"' EXIT
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$scripts"
mkdir -m 700 "$XDG_RUNTIME_DIR"
journals="$XDG_RUNTIME_DIR/quillmark"
cd "$work"
cp "$fixtures/shell/shapes.pro" project.pro
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits (at most 60 s) until the folder holds n journal files of running
# programs (the dead one planted below does not count).
await_journals() {
  for _ in $(seq 600); do
    [ "$(ls "$journals"/*.jnl 2>/dev/null | grep -vc '/40_Quillmark.jnl$')" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Starts the window on the offscreen platform; sets pid.
start_window() {
  QT_QPA_PLATFORM=offscreen "$app" project.pro >"$work/$1.out" 2>&1 &
  pid=$!
}

# A journal a killed process left (old, nobody holds it) goes at start; the
# journal of a live instance stays while a second instance starts and ends.
mkdir -m 700 -p "$journals"
printf '(x)\n' >"$journals/40_Quillmark.jnl"
touch -d '1 hour ago' "$journals/40_Quillmark.jnl"
start_window first
first=$pid
await_journals 1 || fail "the first window made no journal"
sleep 1
[ -e "$journals/40_Quillmark.jnl" ] && fail "the dead journal was not removed at start"
live=$(ls "$journals"/*.jnl 2>/dev/null)
touch -d '1 hour ago' $live
start_window second
second=$pid
await_journals 2 || fail "the second window made no journal"
for f in $live; do [ -e "$f" ] || fail "the live journal $f was removed"; done

for signal in TERM INT; do
  [ "$signal" = TERM ] && { pid=$second; code=143; } || { pid=$first; code=130; }
  mine=$(ls "$journals"/*.jnl | grep -v -F "$live")
  [ "$signal" = INT ] && mine=$live
  kill -"$signal" "$pid"
  wait "$pid"
  rc=$?
  [ "$rc" -eq "$code" ] || { fail "the window ended by SIG$signal exited $rc, not $code"; cat "$work/"*.out; }
  for f in $mine; do [ -e "$f" ] && fail "SIG$signal left the journal $f"; done
done
[ -z "$(ls "$journals"/*.jnl 2>/dev/null)" ] || fail "journals are left: $(ls "$journals")"

# A batch run whose script loops ends on SIGTERM, says so, and leaves no journal.
# The script marks that it has begun, and the signal waits for the mark: a
# loaded machine may take longer than any fixed wait to reach the loop.
printf '(def KestMain (lam (s n tg e a b)\n  (setq c (open "%s/looping" "w")) (close c)\n  (prog () loop (go loop))))\n' \
  "$work" >"$scripts/$script"
"$app" project.pro -batch -exit -script=CodeGen/$script "-scope=All Models" \
  -folder="$work" >"$work/loop.out" 2>"$work/loop.err" &
pid=$!
await_journals 1 || fail "the batch run made no journal"
for _ in $(seq 600); do [ -e "$work/looping" ] && break; sleep 0.1; done
[ -e "$work/looping" ] || fail "the looping script did not begin"
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 143 ] || { fail "the looping batch ended by SIGTERM exited $rc, not 143"; cat "$work/loop.err"; }
grep -qF "script stopped: the program is asked to end" "$work/loop.err" ||
  { fail "the looping batch did not say why it stopped"; cat "$work/loop.err"; }
[ -z "$(ls "$journals"/*.jnl 2>/dev/null)" ] || fail "the batch run left a journal"

# A generator whose file cannot be written (a full disk: /dev/full refuses
# every write) fails, and standard error says which file and why.
if [ -w /dev/full ]; then
  printf '(def KestMain (lam (s n tg e a b)\n  (setq c (open "/dev/full" "w"))\n  (princ "header" c) (close c) t))\n' \
    >"$scripts/$script"
  "$app" project.pro -batch -exit -script=CodeGen/$script "-scope=All Models" \
    -folder="$work" >"$work/full.out" 2>"$work/full.err"
  rc=$?
  [ "$rc" -eq 1 ] || { fail "the generator on a full disk exited $rc, not 1"; cat "$work/full.err"; }
  grep -qF "can't write file /dev/full: No space left on device" "$work/full.err" ||
    { fail "the generator on a full disk did not say which file and why"; cat "$work/full.err"; }
fi

# A project that cannot be opened, in the window on the offscreen platform:
# its error waits for an answer over the splash screen, which closes itself
# meanwhile; the program lives on (no abort) until a signal ends it, box and
# all, within a few seconds.
QT_QPA_PLATFORM=offscreen "$app" missing.pro >"$work/missing.out" 2>&1 &
pid=$!
sleep 3
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { fail "SIGTERM did not end the window asking about missing.pro"; kill -KILL "$pid"; }
  wait "$pid"
  rc=$?
  [ "$rc" -eq 143 ] || { fail "the window asking about missing.pro exited $rc on SIGTERM, not 143"; cat "$work/missing.out"; }
else
  wait "$pid"
  fail "the window with missing.pro ended by itself with $?"; cat "$work/missing.out"
fi

# --help and --version answer without a display, and -exit without -batch
# ends once start-up is done, also on the offscreen platform (nobody sees
# its windows): 0 when the project opened, 1 when it did not; so does a
# batch run without -exit, which has no display to go on with.
for platform in "" offscreen; do
  for info in --help --version; do
    out=$(QT_QPA_PLATFORM=$platform timeout 60 "$app" project.pro "$info" 2>"$work/info.err")
    rc=$?
    [ "$rc" -eq 0 ] || fail "$info with platform '$platform' exited $rc"
    case $info in
      --help) want="-script=kind/file" ;;
      --version) want="Quillmark 8.0 (Build 840)" ;;
    esac
    grep -qF -- "$want" <<<"$out" || fail "$info printed: $out"
  done
  for case in "project.pro -exit 0" "missing.pro -exit 1" "project.pro -batch 0"; do
    set -- $case
    QT_QPA_PLATFORM=$platform timeout 60 "$app" "$1" "$2" >"$work/exit.out" 2>&1
    rc=$?
    [ "$rc" -eq "$3" ] || { fail "$1 $2 with platform '$platform' exited $rc, not $3"; cat "$work/exit.out"; }
  done
done

# The temporary file a killed save left beside the project goes when the
# project is opened again.
head -c 100000 /dev/zero >"project.pro.Ab3De9"
touch -d '1 hour ago' project.pro.Ab3De9
"$app" project.pro -batch -exit >"$work/open.out" 2>&1 || { fail "opening the project exited $?"; cat "$work/open.out"; }
[ -e project.pro.Ab3De9 ] && fail "the temporary file of a killed save was not removed"

[ "$failures" -eq 0 ] && echo "all termination checks passed"
exit $(( failures > 0 ))
