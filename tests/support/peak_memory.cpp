// peak_memory REPORT COMMAND [ARGUMENT...]: runs COMMAND as a child of this
// small process and writes the child's peak resident set size in kilobytes
// to the file REPORT; exits with the child's status. A program started
// straight from a large process such as a test runner would have that
// process's size counted in its own peak.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: peak_memory REPORT COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 126;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 126;
  FILE* report = fopen(argv[1], "w");
  if (report == nullptr || fprintf(report, "%ld\n", usage.ru_maxrss) < 0 ||
      fclose(report) != 0)
    return 126;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
