// The programs' exit statuses (tarnwick-sim's and tarnwick-lottie's), one
// meaning each for every command, so a script can tell a finding from a
// mistake from a failure of the program.
#ifndef TARNWICK_FILES_EXIT_STATUS_H
#define TARNWICK_FILES_EXIT_STATUS_H

namespace tarnwick::files {

// Everything ran and found nothing wrong.
constexpr int kExitSuccess = 0;
// Everything ran and found something: a hook returned non-zero (play), a
// check failed, crashed or timed out (validate), no mask (lottie).
constexpr int kExitFound = 1;
// The command line, or a file it names, cannot be used; nothing was run.
constexpr int kExitUnusable = 2;
// The program itself failed: memory, or an output it could not write.
constexpr int kExitFailed = 3;

}  // namespace tarnwick::files

#endif
