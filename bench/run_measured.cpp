// Runs one program as a shell starts it and prints what it cost, for
// bench/process_bench.py:
//
//   run_measured <program> [arguments...]
//   -> "<wall s> <user s> <system s> <minor page faults> <peak resident kB> <exit status>"
//
// The program's standard output goes to /dev/null; SIGINT, SIGTERM and SIGHUP
// are at their default actions in it. The wall time runs from before the fork
// to after the exit. This launcher is small, so the peak resident memory the
// kernel reports for the child (which counts the memory of the process it was
// forked from) is the program's own, give or take this launcher's couple of MB.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

[[noreturn]] void ExecAsShellWould(char** argv) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  const int sink = open("/dev/null", O_WRONLY);
  if (sink >= 0) dup2(sink, STDOUT_FILENO);
  execv(argv[0], argv);
  std::perror(argv[0]);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_measured <program> [arguments...]\n");
    return 2;
  }
  const double started = Now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("run_measured: fork");
    return 1;
  }
  if (child == 0) ExecAsShellWould(argv + 1);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("run_measured: wait4");
    return 1;
  }
  const double wall = Now() - started;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %.6f %.6f %ld %ld %d\n", wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime),
              usage.ru_minflt, usage.ru_maxrss, exitStatus);
  return 0;
}
