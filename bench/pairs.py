#!/usr/bin/env python3
"""Times a program against `cat` of a file, interleaved, and measures the program's memory.

  pairs.py --pairs N --cat FILE [--env NAME=VALUE ...] -- PROGRAM [ARGS...]

Each pair runs `cat FILE > /dev/null` and then the program (both with standard output on
/dev/null), measuring wall time from spawn to reaping; warm-up pairs run first and are not
counted. The interleaving makes drift of the machine (other load, frequency) hit both sides of
a pair alike, so the median of the paired ratios program/cat is a steady figure.

Memory is read from /proc while the program is stopped at its exit under ptrace (after its last
instruction, before its address space is torn down): VmHWM (peak resident set) and the
Anonymous and Private_Dirty totals of smaps_rollup. Without ptrace it falls back to getrusage
for the peak and reports the anonymous figure as unknown.
"""
import argparse
import ctypes
import os
import resource
import signal
import statistics
import sys
import time

PTRACE_TRACEME = 0
PTRACE_CONT = 7
PTRACE_SETOPTIONS = 0x4200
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
    _libc.ptrace(PTRACE_SETOPTIONS, pid, None, ctypes.c_void_p(PTRACE_O_TRACEEXIT))
    figures = None
    while True:
        _libc.ptrace(PTRACE_CONT, pid, None, None)
        _, status = os.waitpid(pid, 0)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            break
        if os.WIFSTOPPED(status) and (status >> 16) == PTRACE_EVENT_EXIT:
            figures = _proc_figures(pid)
        elif os.WIFSTOPPED(status) and os.WSTOPSIG(status) != signal.SIGTRAP:
            # Pass real signals on (none are expected).
            _libc.ptrace(PTRACE_CONT, pid, None, ctypes.c_void_p(os.WSTOPSIG(status)))
            _, status = os.waitpid(pid, 0)
            if os.WIFEXITED(status) or os.WIFSIGNALED(status):
                break
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pairs", type=int, default=31)
    parser.add_argument("--warmup", type=int, default=20)
    parser.add_argument("--cat", required=True, help="file that cat reads")
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("--label", default="")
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

    for _ in range(args.warmup):
        timed_run(cat, env)
        timed_run(program, env)
    ratios, cpu_ratios, cat_times, program_times = [], [], [], []
    for _ in range(args.pairs):
        cat_time, cat_cpu = timed_run(cat, env)
        program_time, program_cpu = timed_run(program, env)
        cat_times.append(cat_time)
        program_times.append(program_time)
        ratios.append(program_time / cat_time)
        if cat_cpu > 0:
            cpu_ratios.append(program_cpu / cat_cpu)

    figures = memory_at_exit(program, env)
    if figures is None:
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        figures = {"peak_rss_kib": usage.ru_maxrss}
    anon = figures.get("anonymous_kib")
    print(f"{args.label:>8}  median ratio {statistics.median(ratios):.3f}"
          f"  (q1 {statistics.quantiles(ratios, n=4)[0]:.3f},"
          f" q3 {statistics.quantiles(ratios, n=4)[2]:.3f}, {args.pairs} pairs)"
          f"  program {statistics.median(program_times) * 1e3:.2f} ms"
          f"  cat {statistics.median(cat_times) * 1e3:.2f} ms"
          f"  processor-time ratio"
          f" {statistics.median(cpu_ratios) if cpu_ratios else float('nan'):.3f}\n"
          f"{'':>10}peak RSS {figures['peak_rss_kib']} KiB"
          f"  private anonymous {'?' if anon is None else anon} KiB"
          f"  private dirty {figures.get('private_dirty_kib', '?')} KiB")


if __name__ == "__main__":
    main()
