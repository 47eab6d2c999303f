// ras_spawn - runs one program and reports its wall time and peak memory.
//
//   ras_spawn DIR PROGRAM [ARGS...]
//
// Starts PROGRAM in directory DIR with its standard output sent to
// /dev/null, waits for it and prints one line on standard output:
//   wall_ns peak_rss_kib user_us system_us exit_code
// (exit_code -1 when the program did not exit normally or could not start).
//
// The benchmark program runs its CELCUT jobs through this small process
// instead of starting them itself: a child's peak resident set includes the
// memory of the process that started it as it stood at the exec, so only a
// starter that is as small as this one leaves the child's own peak readable.
// It uses the C library only, so that it stays small.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static long long NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: ras_spawn DIR PROGRAM [ARGS...]\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        perror(argv[1]);
        return 2;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const long long t0 = NowNs();
    pid_t pid;
    int code = -1;
    rusage ru = {};
    if (posix_spawn(&pid, argv[2], &fa, nullptr, argv + 2, environ) == 0) {
        int status = 0;
        if (wait4(pid, &status, 0, &ru) == pid && WIFEXITED(status)) {
            code = WEXITSTATUS(status);
        }
    }
    const long long wall = NowNs() - t0;
    posix_spawn_file_actions_destroy(&fa);
    printf("%lld %ld %lld %lld %d\n", wall, ru.ru_maxrss,
           (long long)ru.ru_utime.tv_sec * 1000000LL + ru.ru_utime.tv_usec,
           (long long)ru.ru_stime.tv_sec * 1000000LL + ru.ru_stime.tv_usec, code);
    return code < 0 ? 1 : 0;
}
