#!/usr/bin/env bash
# ./run's guard: ./run starts it in a session of its own (signals to the run's process group do not reach it)
# before anything runs in the world, with the run's pipe on its standard input and the world's lock among its
# descriptors.
#   scripts/run-guard.sh ROOT
# It waits until the pipe closes: the run has ended, however (its own end, a signal, SIGKILL). Then it ends what
# the run started in the world, as ROOT/.sim/run.pids records it: Setup first (SIGTERM: it cancels as Cancel
# does while the simulators still serve the restore), then the simulators and the helper the set-up started
# (launchd's world state names it) together, each only while it runs with ROOT in its environment (a process
# of another world, or a number taken by another process since, is left alone). A process that has ended is
# not waited for as a zombie (no parent may be left to reap it). The world's lock goes with the guard's end.
# A Setup the record names that was gone before the guard looked, with no end of its own recorded ("ended PID
# STATUS", which the run writes once Setup has ended), or that ended by SIGKILL, was killed before it finished:
# nothing put the router back. The guard says so on its error output (the run's), in the world's log
# (.sim/logs/run.log), and leaves word for the next run in the world (.sim/logs/setup-killed), which says it once.
# It ends with status 0 once its work is done.
set -uo pipefail
root=$1
trap '' INT TERM HUP PIPE
# What it has to say goes to the run's error output; nothing else of it does.
exec {say}>&2 2>/dev/null
# A pause of a few milliseconds without a process of its own: a read of a pipe no one writes to.
nap_pipe="$root/.sim/logs/guard-nap.$$"
nap=
if mkfifo -m 600 "$nap_pipe" 2>/dev/null && exec {nap}<>"$nap_pipe"; then
  rm -f "$nap_pipe"
fi
nap() {
  if [ -n "$nap" ]; then
    read -r -t "$1" -u "$nap" _ || true
  else
    sleep "$1"
  fi
}

# The run's end.
while read -r _; do :; done

# runs, runs_in_world, read_run_record, read_launchd_jobs: the run's world as ./run reads it too.
. "$(dirname -- "$0")/run-world.sh"

# Sends SIGTERM to those of the processes that run in the world and waits until each has ended (to its last
# moment: a process on its way out can no longer show its environment), at most $1 seconds; then SIGKILL to
# those left.
end_processes() {
  local limit=$1 pid left=()
  shift
  for pid in "$@"; do
    if runs_in_world "$pid"; then
      kill -TERM "$pid" 2>/dev/null && left+=("$pid")
    fi
  done
  local waited=0 still
  while [ ${#left[@]} -gt 0 ] && [ "$waited" -lt $((limit * 100)) ]; do
    still=()
    for pid in "${left[@]}"; do
      if runs "$pid"; then still+=("$pid"); fi
    done
    left=("${still[@]}")
    [ ${#left[@]} -eq 0 ] && break
    nap 0.01
    waited=$((waited + 1))
  done
  for pid in "${left[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
}

# Setup may take minutes to put the router back at the true pace.
read_run_record
killed=
for pid in "${recorded_setup[@]}"; do
  if [ "${recorded_ended[$pid]-}" = 137 ] || { [ -z "${recorded_ended[$pid]-}" ] && ! runs "$pid"; }; then killed=yes; fi
done
[ ${#recorded_setup[@]} -eq 0 ] || end_processes 600 "${recorded_setup[@]}"
read_launchd_jobs
end_processes 10 "${recorded_simulators[@]}" "${launchd_jobs[@]}"
if [ -n "$killed" ]; then
  note="The set-up was killed before it finished (SIGKILL), so nothing put the router back: it may keep some new \
settings. Run the set-up again, or reset the router with its button."
  printf '%(%Y-%m-%d %H:%M:%S)T run-guard: %s\n' -1 "$note" >>"$root/.sim/logs/run.log"
  : >>"$root/.sim/logs/setup-killed"
  echo "run: $note" >&"$say"
fi
exit 0
