#!/usr/bin/env python3
"""Times a program against `cat` of a file, interleaved, and measures the program's memory.

  pairs.py --pairs N --cat FILE [--env NAME=VALUE ...] [--requests STATS] [--no-memory]
           [--peer "PEER [ARGS...]"] -- PROGRAM [ARGS...]

Each pair runs `cat FILE > /dev/null` and then the program (both with standard output on
/dev/null), measuring wall time from spawn to reaping; warm-up pairs run first and are not
counted. The interleaving makes drift of the machine (other load, frequency) hit both sides of
a pair alike, so the median of the paired ratios program/cat is a steady figure.

Memory is read from /proc under ptrace: at every system call the program's RssAnon (its
private anonymous memory), of which the largest is reported as the peak; and at its exit (after
its last instruction, before its address space is torn down) VmHWM (peak resident set) and the
Anonymous and Private_Dirty totals of smaps_rollup. Without ptrace it falls back to getrusage
for the peak and reports the anonymous figures as unknown.

With --peer each round also runs the peer (after cat, before the program), and the median of
the paired ratios program/peer is printed as well.

With --requests STATS (the counter file of bench/share_fs) each run's read requests through the
share are counted too, and medians of requests and wall times are printed for both sides.
"""
import argparse
import ctypes
import os
import resource
import shlex
import signal
import statistics
import sys
import time

PTRACE_TRACEME = 0
PTRACE_CONT = 7
PTRACE_SETOPTIONS = 0x4200
PTRACE_SYSCALL = 24
PTRACE_O_TRACESYSGOOD = 0x1
PTRACE_O_TRACEEXIT = 0x40
PTRACE_EVENT_EXIT = 6

_libc = ctypes.CDLL(None, use_errno=True)
_libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
_libc.ptrace.restype = ctypes.c_long


def _spawn(argv, env):
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        return os.posix_spawn(argv[0], argv, env,
                              file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    finally:
        os.close(devnull)


def share_counts(stats_file):
    """Total read requests and requests per file of bench/share_fs's counter file."""
    total, files = 0, {}
    with open(stats_file) as stats:
        for line in stats:
            parts = line.split()
            if parts[0] == "read_requests":
                total = int(parts[1])
            elif parts[0] == "file":
                files[parts[1]] = int(parts[2])
    return total, files


def counted_run(argv, env, stats_file):
    """timed_run's figures, with the read requests that the run made through the share."""
    total_before, files_before = share_counts(stats_file)
    elapsed, cpu = timed_run(argv, env)
    total_after, files_after = share_counts(stats_file)
    per_file = {name: count - files_before.get(name, 0) for name, count in files_after.items()
                if count != files_before.get(name, 0)}
    return elapsed, cpu, total_after - total_before, per_file


def timed_run(argv, env):
    """Wall time and processor time (user + system) in seconds of one run; fails on a non-zero
    exit."""
    start = time.perf_counter()
    pid = _spawn(argv, env)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"pairs.py: {argv[0]} failed with {os.waitstatus_to_exitcode(status)}")
    return elapsed, usage.ru_utime + usage.ru_stime


def _proc_figures(pid):
    figures = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                figures["peak_rss_kib"] = int(line.split()[1])
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            key, _, rest = line.partition(":")
            if key in ("Anonymous", "Private_Dirty", "Rss"):
                figures[key.lower() + "_kib"] = int(rest.split()[0])
    return figures


def _rss_anon_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    return 0


def memory_at_exit(argv, env):
    """Figures of /proc for the program stopped at its exit, or None without ptrace."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(devnull, 1)
            if _libc.ptrace(PTRACE_TRACEME, 0, None, None) != 0:
                os._exit(120)
            os.execve(argv[0], argv, env)
        finally:
            os._exit(121)
    os.close(devnull)
    _, status = os.waitpid(pid, 0)
    if not os.WIFSTOPPED(status):
        return None  # ptrace refused: the child ran to its end
    _libc.ptrace(PTRACE_SETOPTIONS, pid, None,
                 ctypes.c_void_p(PTRACE_O_TRACEEXIT | PTRACE_O_TRACESYSGOOD))
    figures = None
    peak_anon = 0
    while True:
        _libc.ptrace(PTRACE_SYSCALL, pid, None, None)
        _, status = os.waitpid(pid, 0)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            break
        if os.WIFSTOPPED(status) and os.WSTOPSIG(status) == (signal.SIGTRAP | 0x80):
            peak_anon = max(peak_anon, _rss_anon_kib(pid))
        elif os.WIFSTOPPED(status) and (status >> 16) == PTRACE_EVENT_EXIT:
            figures = _proc_figures(pid)
            figures["peak_anon_kib"] = max(peak_anon, _rss_anon_kib(pid))
        elif os.WIFSTOPPED(status) and os.WSTOPSIG(status) != signal.SIGTRAP:
            # Pass real signals on (none are expected).
            _libc.ptrace(PTRACE_CONT, pid, None, ctypes.c_void_p(os.WSTOPSIG(status)))
            _, status = os.waitpid(pid, 0)
            if os.WIFEXITED(status) or os.WIFSIGNALED(status):
                break
    return figures


def share_pairs(args, cat, program, env):
    """Interleaved pairs through the share: requests and wall times of both sides."""
    cat_requests, program_requests, cat_times, program_times, ratios = [], [], [], [], []
    program_files = {}
    for _ in range(args.pairs):
        cat_time, _, cat_count, _ = counted_run(cat, env, args.requests)
        program_time, _, program_count, program_files = counted_run(program, env, args.requests)
        cat_requests.append(cat_count)
        program_requests.append(program_count)
        cat_times.append(cat_time)
        program_times.append(program_time)
        ratios.append(program_time / cat_time)
    median_cat = statistics.median(cat_requests)
    median_program = statistics.median(program_requests)
    files = ", ".join(f"{name.lstrip('/')} {count}" for name, count in sorted(program_files.items()))
    print(f"{args.label:>14}  read requests {median_program:g} ({files})"
          f" against cat's {median_cat:g}: {median_program / median_cat:.3f} x\n"
          f"{'':>16}wall time {statistics.median(program_times) * 1e3:.0f} ms"
          f" against cat's {statistics.median(cat_times) * 1e3:.0f} ms:"
          f" median ratio {statistics.median(ratios):.3f}"
          f" (q1 {statistics.quantiles(ratios, n=4)[0]:.3f},"
          f" q3 {statistics.quantiles(ratios, n=4)[2]:.3f}, {args.pairs} pairs)", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pairs", type=int, default=31)
    parser.add_argument("--warmup", type=int, default=20)
    parser.add_argument("--cat", required=True, help="file that cat reads")
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("--label", default="")
    parser.add_argument("--requests", help="bench/share_fs counter file: count read requests")
    parser.add_argument("--no-memory", action="store_true", help="skip the memory figures")
    parser.add_argument("--peer", help="a second program to time in each round, as one string")
    parser.add_argument("--peer-label", help="the peer's name in the output (default: its file)")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    program = args.program[1:] if args.program[:1] == ["--"] else args.program
    if not program:
        parser.error("no program given")
    env = dict(os.environ)
    for item in args.env:
        name, _, value = item.partition("=")
        env[name] = value
    cat = ["/bin/cat", args.cat]
    peer = shlex.split(args.peer) if args.peer else None

    for _ in range(args.warmup):
        timed_run(cat, env)
        if peer:
            timed_run(peer, env)
        timed_run(program, env)
    if args.requests:
        share_pairs(args, cat, program, env)
        return
    ratios, cpu_ratios, cat_times, program_times = [], [], [], []
    peer_ratios, peer_times = [], []
    for _ in range(args.pairs):
        cat_time, cat_cpu = timed_run(cat, env)
        if peer:
            peer_time, _ = timed_run(peer, env)
        program_time, program_cpu = timed_run(program, env)
        if peer:
            peer_times.append(peer_time)
            peer_ratios.append(program_time / peer_time)
        cat_times.append(cat_time)
        program_times.append(program_time)
        ratios.append(program_time / cat_time)
        if cat_cpu > 0:
            cpu_ratios.append(program_cpu / cat_cpu)

    figures = None if args.no_memory else memory_at_exit(program, env)
    if figures is None:
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        figures = {"peak_rss_kib": usage.ru_maxrss}
    anon = figures.get("anonymous_kib")
    peak_anon = figures.get("peak_anon_kib")
    print(f"{args.label:>8}  median ratio {statistics.median(ratios):.3f}"
          f"  (q1 {statistics.quantiles(ratios, n=4)[0]:.3f},"
          f" q3 {statistics.quantiles(ratios, n=4)[2]:.3f}, {args.pairs} pairs)"
          f"  program {statistics.median(program_times) * 1e3:.2f} ms"
          f"  cat {statistics.median(cat_times) * 1e3:.2f} ms"
          f"  processor-time ratio"
          f" {statistics.median(cpu_ratios) if cpu_ratios else float('nan'):.3f}\n"
          f"{'':>10}peak RSS {figures['peak_rss_kib']} KiB"
          f"  peak private anonymous {'?' if peak_anon is None else peak_anon} KiB"
          f"  at exit {'?' if anon is None else anon} KiB"
          f"  private dirty {figures.get('private_dirty_kib', '?')} KiB")
    if peer:
        name = args.peer_label or os.path.basename(peer[0])
        print(f"{'':>10}against {name}: median ratio {statistics.median(peer_ratios):.3f}"
              f"  (q1 {statistics.quantiles(peer_ratios, n=4)[0]:.3f},"
              f" q3 {statistics.quantiles(peer_ratios, n=4)[2]:.3f})"
              f"  program {statistics.median(program_times) * 1e3:.2f} ms"
              f"  {name} {statistics.median(peer_times) * 1e3:.2f} ms", flush=True)


if __name__ == "__main__":
    main()
