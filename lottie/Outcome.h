// How one conversion ended, alike for the command line and the page: its
// outcome, numbered as the programs' exit statuses are, and the one line
// that says why it stopped.
#ifndef TARNWICK_LOTTIE_OUTCOME_H
#define TARNWICK_LOTTIE_OUTCOME_H

#include <new>
#include <string>

#include "lottie/Conversion.h"

namespace tarnwick::lottie {

enum class Outcome : int { kConverted = 0, kNoMasks = 1, kUnusable = 2, kFailed = 3 };

// Runs `work` (reading a file, converting it, writing what it gives), and
// turns what stops it into its outcome and `line`: the converter's own line
// for a file that cannot be used or has no mask, `unmatched`'s for a
// composition, layer or mask asked for that is not there (the front end
// naming the choice in its words), "<source>: out of memory" when memory
// runs out. Anything else it throws goes on.
template <typename Work, typename Unmatched>
Outcome Attempt(const std::string& source, std::string& line, Work work, Unmatched unmatched) {
  try {
    work();
    return Outcome::kConverted;
  } catch (const NoMasksError& error) {
    line = error.what();
    return Outcome::kNoMasks;
  } catch (const UnmatchedChoice& choice) {
    line = unmatched(choice);
    return Outcome::kUnusable;
  } catch (const LottieError& error) {
    line = error.what();
    return Outcome::kUnusable;
  } catch (const std::bad_alloc&) {
    line = source + ": out of memory";
    return Outcome::kFailed;
  }
}

}  // namespace tarnwick::lottie

#endif
