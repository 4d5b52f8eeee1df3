# Sourced by the Pd test scripts. Every Pd run of the test scripts is cut
# off after MX_PD_TIMEOUT seconds (default 120; an emulated Pd gets more).
# pd_batch_ok NAME PD ARGS... runs Pd
# headless in batch mode with ARGS (the patches quit Pd themselves) and
# prints "ok   NAME", or FAIL with the console when Pd fails, an object is
# not created or anything reaches the console as an error or a warning.
pd_batch_ok() {
  local name=$1 pd=$2 log rc
  shift 2
  log=$(timeout "${MX_PD_TIMEOUT:-120}" "$pd" -noprefs -nogui -stderr -noaudio -batch "$@" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || grep -Eiq "error|couldn't create|warning|bad arguments" <<<"$log"; then
    echo "FAIL $name (exit $rc):"; echo "$log"; return 1
  fi
  echo "ok   $name"
}
