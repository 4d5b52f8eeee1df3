#!/usr/bin/env bash
# scripts/examples.sh with a stand-in for the runner: an example whose
# listing of its classes or of its recordings fails is reported, by name and
# with the runner's status and error, is not rendered further, and makes the
# script exit 1; the other examples are still rendered.
#   examples_script_test.sh ROOT
set -u
root=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/mx-examples-script.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/examples" "$work/out"
for name in good bad-classes bad-recordings; do echo "new s sig~ 1" >"$work/examples/$name.mxs"; done
# The stand-in: each listing names sig~ and no recording, except where the
# example's name says it fails; a render prints one line.
cat >"$work/runner" <<'RUNNER'
#!/usr/bin/env bash
script=${*: -1}
case "$1:$(basename "$script" .mxs)" in
  --list-classes:bad-classes) echo "sig~"; echo "mxhost: cannot read the classes" >&2; exit 3 ;;
  --list-recordings:bad-recordings) echo "mxhost: cannot read the recordings" >&2; exit 4 ;;
  --list-classes:*) echo "sig~" ;;
  --list-recordings:*) ;;
  *) echo "rendered" ;;
esac
RUNNER
chmod +x "$work/runner"
status=0
fail() { echo "FAIL $*"; status=1; }
run() { # examples...: examples.sh over those examples; its status in $got
  rm -rf "$work/examples-run" "$work/out"
  mkdir -p "$work/examples-run" "$work/out"
  for name in "$@"; do cp "$work/examples/$name.mxs" "$work/examples-run/"; done
  MX_EXAMPLES_RUNNER=$work/runner MX_EXAMPLES_DIR=$work/examples-run \
    bash "$root/scripts/examples.sh" "$work/out" >"$work/stdout" 2>"$work/stderr"
  got=$?
}

run good
[ $got = 0 ] || fail "every listing succeeds: status $got: $(cat "$work/stderr")"
grep -q "^good: $work/out/good.log (printed output)$" "$work/stdout" || fail "good not rendered: $(cat "$work/stdout")"

run good bad-classes bad-recordings
[ $got = 1 ] || fail "a listing fails: status $got, not 1"
grep -q "^bad-classes: FAILED, the runner cannot list its classes (status 3)" "$work/stderr" ||
  fail "the failed listing of classes is not reported: $(cat "$work/stderr")"
grep -q "^mxhost: cannot read the classes$" "$work/stderr" || fail "the runner's error is not shown"
[ ! -e "$work/out/bad-classes.log" ] || fail "bad-classes was rendered after its listing failed"
grep -q "^bad-recordings: FAILED, the runner cannot list its recordings (status 4)" "$work/stderr" ||
  fail "the failed listing of recordings is not reported: $(cat "$work/stderr")"
grep -q "^good: $work/out/good.log (printed output)$" "$work/stdout" || fail "good not rendered beside them"
[ $status = 0 ] && echo "ok   examples.sh reports a failed listing and exits 1"
exit $status
