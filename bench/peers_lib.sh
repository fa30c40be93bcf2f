# Sourced by the *_peers.sh scripts: a scratch folder removed on exit, the
# peers held to one thread, and a timer for one run of a command.
work=$(mktemp -d /tmp/yxpeersXXXXXX)
trap 'rm -rf "$work"' EXIT
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

t() { # label, command...
    local label=$1; shift
    local s e
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    e=$(date +%s.%N)
    printf '%-52s %8.1f ms\n' "$label" "$(echo "($e - $s) * 1000" | bc -l)"
}
