# The run's processes in its world, as ./run and its guard (scripts/run-guard.sh) both read them: sourced by both,
# with root set to the world's folder. Nothing here starts a process of its own (no sed, tr or grep): the guard's
# end is to be prompt.

# Whether the process runs: it has not ended (a zombie has).
runs() {
  local stat
  [[ $1 =~ ^[0-9]+$ ]] && read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  [[ ${stat##*) } != Z* ]]
}

# Whether the process runs with this world's root in its environment (a process of another world, or a number
# taken by another process since, does not).
runs_in_world() {
  local variable
  runs "$1" || return 1
  while IFS= read -r -d '' variable; do
    [ "$variable" != "RS_PLATFORM_ROOT=$root" ] || return 0
  done 2>/dev/null <"/proc/$1/environ"
  return 1
}

# The run's record, ROOT/.sim/run.pids, into recorded_setup (Setup or the screenshot walk: "setup PID"),
# recorded_simulators ("simulator PID") and recorded_ended (by PID, Setup's status: "ended PID STATUS", which the
# run writes once Setup has ended).
read_run_record() {
  local role pid status
  recorded_setup=()
  recorded_simulators=()
  declare -gA recorded_ended=()
  while read -r role pid status; do
    [[ $pid =~ ^[0-9]+$ ]] || continue
    case $role in
      setup) recorded_setup+=("$pid") ;;
      simulator) recorded_simulators+=("$pid") ;;
      ended) recorded_ended[$pid]=$status ;;
    esac
  done 2>/dev/null <"$root/.sim/run.pids" || :
}

# The jobs of launchd's world state (the helper the set-up started) into launchd_jobs: a "<key>PID</key>" line,
# then the number on the next.
read_launchd_jobs() {
  local line pid_next=
  launchd_jobs=()
  while read -r line; do
    if [ -n "$pid_next" ] && [[ $line =~ \<integer\>([0-9]+)\</integer\> ]]; then
      launchd_jobs+=("${BASH_REMATCH[1]}")
    fi
    pid_next=
    [ "$line" != "<key>PID</key>" ] || pid_next=yes
  done 2>/dev/null <"$root/.sim/state/launchd.plist" || :
}
