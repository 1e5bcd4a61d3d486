// FSYSTEM: runs a command line through the system command interpreter and returns
// its exit status. The original ran "%COMSPEC% /c command" (cmd.exe); on this platform the
// interpreter is the POSIX shell, run as "/bin/sh -c command", as system(3) does.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zeb_text_argument.hpp"
#include "zebutil_files.h"

extern char** environ;

namespace {

constexpr int kMaxCommandChars = 255;
constexpr char kInterpreter[] = "/bin/sh";

}  // namespace

ZEB_API int FSYSTEM(const char* command, int command_len) {
  char line[kMaxCommandChars + 1];
  const int length = command_len < kMaxCommandChars ? command_len : kMaxCommandChars;
  zebutil::text_to_name(command, length, line, sizeof line, zebutil::TrailingBlanks::keep);

  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, line, nullptr};
  pid_t child;
  if (posix_spawn(&child, kInterpreter, nullptr, nullptr, argv, environ) != 0) return -1;

  int status;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
ZEB_DECORATED(FSYSTEM, 8);
