// Child processes for tests of what several processes do at once.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

namespace fmtest {

// Starts n child processes that begin body(i) (i = 0..n-1) all at once, and
// waits for them. body's result is the child's exit status. Answers how
// many children ended with status 0.
template <class F>
int RunTogether(int n, F body) {
  int go[2];
  if (pipe(go) != 0) return 0;
  int started = 0;
  for (int i = 0; i < n; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      ::close(go[1]);
      char start;
      _exit(::read(go[0], &start, 1) == 1 ? body(i) : 100);
    }
    if (pid > 0) ++started;
  }
  ::close(go[0]);
  for (int i = 0; i < started; ++i)
    if (::write(go[1], "x", 1) != 1) break;
  ::close(go[1]);
  int fine = 0;
  for (int i = 0; i < started; ++i) {
    int status = 0;
    if (::wait(&status) > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++fine;
  }
  return fine;
}

}  // namespace fmtest
