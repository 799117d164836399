// ONNX Runtime, loaded when the server starts rather than linked: a server
// without the library (or on a Windows without the C++ runtime it needs)
// still starts and reads with Tesseract alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <onnxruntime_c_api.h>

namespace ocr_service {

// The runtime's function table and its one environment, for the process's
// lifetime. Null, with `error` saying why, when the library cannot be loaded
// or offers no table of the version the headers describe.
struct OnnxRuntime {
  const OrtApi *api = nullptr;
  OrtEnv *environment = nullptr;
};
const OnnxRuntime *load_onnx_runtime(const std::string &library_path, std::string &error);

// The library's entry point (the platform's loader); null with `error` set.
using GetApiBase = const OrtApiBase *(ORT_API_CALL *)();
GetApiBase open_onnx_library(const std::string &library_path, std::string &error);

// Where the runtime's library lies in the engine's folder.
const char *onnx_library_file();

// A file name as the runtime takes it (wide on Windows).
std::basic_string<ORTCHAR_T> onnx_path(const std::string &utf8_path);

// One model, run with one thread of its own by each thread that calls it;
// several threads may run it at once.
class OnnxSession {
public:
  // Null, with `error` set, when the model cannot be loaded.
  static std::unique_ptr<OnnxSession> open(const OnnxRuntime &runtime,
                                           const std::string &model_path, std::string &error);
  ~OnnxSession();
  OnnxSession(const OnnxSession &) = delete;
  OnnxSession &operator=(const OnnxSession &) = delete;

  // Runs the model on one float tensor; false when the runtime fails. The
  // output's shape and values replace `output_shape` and `output`. A run
  // still going at the calling thread's job deadline is stopped there, and
  // RecognitionTimedOut thrown (job_deadline.h).
  bool run(const std::vector<float> &input, const std::vector<std::int64_t> &input_shape,
           std::vector<float> &output, std::vector<std::int64_t> &output_shape) const;

private:
  OnnxSession(const OnnxRuntime &runtime, OrtSession *session);
  const OrtApi *api_;
  OrtSession *session_;
  OrtMemoryInfo *memory_ = nullptr;
  std::string input_name_, output_name_;
};

} // namespace ocr_service
