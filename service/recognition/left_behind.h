// Work that no deadline can stop from outside (Tesseract's page layout
// analysis has no hook to stop it, and a picture of noise keeps it busy for
// minutes): it runs on a thread of its own, which the job leaves behind when
// its time is up, so that the worker answers and takes the next job.
#pragma once

#include <functional>
#include <memory>

namespace ocr_service {

// Runs `work` and waits for it until the calling thread's job deadline
// (job_deadline.h), which the work's thread keeps as its own. True when the
// work ended in time; an exception it threw is thrown here. At the deadline
// throws RecognitionTimedOut and leaves the work running, with `keep` (what
// it reads with: the work must own or keep everything it touches) alive
// until it ends. False, without running the work, while an earlier work is
// still left behind: the caller then runs it itself, so that no more than
// one such work holds its models and memory at a time.
bool run_unless_left_behind(std::function<void()> work, std::shared_ptr<void> keep);

// Whether a work left behind is still running: a server ending now does not
// wait for it.
bool work_left_behind();

// What the job the calling thread runs reads with (its models, and the pool
// they go back to), for a work left behind to keep. The engine sets it around
// each job, as the worker sets the job's deadline. (A function, not an inline
// thread_local variable: MinGW defines such a variable's initialiser in every
// file that uses it.)
std::shared_ptr<void> &job_models_kept();

} // namespace ocr_service
