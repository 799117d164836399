#include "service/learned/onnx_runtime.h"

#include <mutex>

#include "service/recognition/deadline_alarm.h"

namespace ocr_service {

namespace {

// Takes the status's message and releases it; true when there was none.
bool succeeded(const OrtApi *api, OrtStatus *status, std::string *error = nullptr) {
  if (!status)
    return true;
  if (error)
    *error = api->GetErrorMessage(status);
  api->ReleaseStatus(status);
  return false;
}

struct SessionOptions {
  const OrtApi *api;
  OrtSessionOptions *options = nullptr;
  explicit SessionOptions(const OrtApi *a) : api(a) {
    succeeded(api, api->CreateSessionOptions(&options));
  }
  ~SessionOptions() {
    if (options)
      api->ReleaseSessionOptions(options);
  }
  SessionOptions(const SessionOptions &) = delete;
  SessionOptions &operator=(const SessionOptions &) = delete;
};

std::string name_of(const OrtApi *api, OrtSession *session, bool input) {
  OrtAllocator *allocator = nullptr;
  if (!succeeded(api, api->GetAllocatorWithDefaultOptions(&allocator)))
    return {};
  char *name = nullptr;
  OrtStatus *status = input ? api->SessionGetInputName(session, 0, allocator, &name)
                            : api->SessionGetOutputName(session, 0, allocator, &name);
  if (!succeeded(api, status) || !name)
    return {};
  std::string copy = name;
  allocator->Free(allocator, name);
  return copy;
}

struct Value {
  const OrtApi *api;
  OrtValue *value = nullptr;
  explicit Value(const OrtApi *a) : api(a) {}
  ~Value() {
    if (value)
      api->ReleaseValue(value);
  }
  Value(const Value &) = delete;
  Value &operator=(const Value &) = delete;
};

// Each run has options of its own, so that the job's alarm stops its run
// and no other worker's.
struct RunOptions {
  const OrtApi *api;
  OrtRunOptions *options = nullptr;
  explicit RunOptions(const OrtApi *a) : api(a) { succeeded(api, api->CreateRunOptions(&options)); }
  ~RunOptions() {
    if (options)
      api->ReleaseRunOptions(options);
  }
  RunOptions(const RunOptions &) = delete;
  RunOptions &operator=(const RunOptions &) = delete;
};

OnnxRuntime *load_once(const std::string &library_path, std::string &error) {
  GetApiBase get_api_base = open_onnx_library(library_path, error);
  const OrtApiBase *base = get_api_base ? get_api_base() : nullptr;
  if (!base)
    return nullptr;
  const OrtApi *api = base->GetApi(ORT_API_VERSION);
  if (!api) {
    error = library_path + " offers no API " + std::to_string(ORT_API_VERSION);
    return nullptr;
  }
  auto runtime = std::make_unique<OnnxRuntime>();
  runtime->api = api;
  if (!succeeded(api, api->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "lumiscribe", &runtime->environment),
                 &error))
    return nullptr;
  return runtime.release();
}

} // namespace

// Loaded once; every worker's sessions share the environment.
const OnnxRuntime *load_onnx_runtime(const std::string &library_path, std::string &error) {
  static std::mutex mutex;
  static const OnnxRuntime *runtime = nullptr;
  static std::string first_error;
  static bool tried = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!tried) {
    tried = true;
    runtime = load_once(library_path, first_error);
  }
  error = first_error;
  return runtime;
}

// The workers share the sessions, and each worker is one core's worth of
// work: a run uses the calling thread alone, as the runtime's own thread
// pools would only fight the other workers.
std::unique_ptr<OnnxSession> OnnxSession::open(const OnnxRuntime &runtime,
                                               const std::string &model_path, std::string &error) {
  const OrtApi *api = runtime.api;
  SessionOptions options(api);
  if (!options.options) {
    error = "no session options";
    return nullptr;
  }
  if (!succeeded(api, api->SetIntraOpNumThreads(options.options, 1), &error) ||
      !succeeded(api, api->SetInterOpNumThreads(options.options, 1), &error) ||
      !succeeded(api, api->SetSessionExecutionMode(options.options, ORT_SEQUENTIAL), &error) ||
      !succeeded(api, api->SetSessionGraphOptimizationLevel(options.options, ORT_ENABLE_ALL),
                 &error))
    return nullptr;
  OrtSession *session = nullptr;
  std::basic_string<ORTCHAR_T> path = onnx_path(model_path);
  if (!succeeded(api,
                 api->CreateSession(runtime.environment, path.c_str(), options.options, &session),
                 &error))
    return nullptr;
  std::unique_ptr<OnnxSession> opened(new OnnxSession(runtime, session));
  if (opened->input_name_.empty() || opened->output_name_.empty() || !opened->memory_) {
    error = "the model has no input or output";
    return nullptr;
  }
  return opened;
}

OnnxSession::OnnxSession(const OnnxRuntime &runtime, OrtSession *session)
    : api_(runtime.api), session_(session) {
  input_name_ = name_of(api_, session_, true);
  output_name_ = name_of(api_, session_, false);
  succeeded(api_, api_->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory_));
}

OnnxSession::~OnnxSession() {
  if (memory_)
    api_->ReleaseMemoryInfo(memory_);
  api_->ReleaseSession(session_);
}

bool OnnxSession::run(const std::vector<float> &input, const std::vector<std::int64_t> &input_shape,
                      std::vector<float> &output, std::vector<std::int64_t> &output_shape) const {
  Value tensor(api_);
  // The runtime reads the caller's buffer in place and never writes it.
  if (!succeeded(api_, api_->CreateTensorWithDataAsOrtValue(
                           memory_, const_cast<float *>(input.data()), input.size() * sizeof(float),
                           input_shape.data(), input_shape.size(),
                           ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &tensor.value)))
    return false;
  Value result(api_);
  const char *input_names[] = {input_name_.c_str()};
  const char *output_names[] = {output_name_.c_str()};
  const OrtValue *inputs[] = {tensor.value};
  // The runtime looks at the terminate flag between the model's steps, so
  // a run set going just before the deadline ends soon after it.
  check_job_deadline();
  RunOptions options(api_);
  if (!options.options)
    return false;
  OrtStatus *run_status = nullptr;
  {
    DeadlineAlarm alarm(job_deadline, [&options] {
      succeeded(options.api, options.api->RunOptionsSetTerminate(options.options));
    });
    run_status = api_->Run(session_, options.options, input_names, inputs, 1, output_names, 1,
                           &result.value);
  }
  if (!succeeded(api_, run_status)) {
    check_job_deadline();
    return false;
  }
  OrtTensorTypeAndShapeInfo *info = nullptr;
  if (!succeeded(api_, api_->GetTensorTypeAndShape(result.value, &info)))
    return false;
  size_t dimensions = 0, count = 0;
  bool shaped = succeeded(api_, api_->GetDimensionsCount(info, &dimensions));
  output_shape.assign(dimensions, 0);
  shaped = shaped && succeeded(api_, api_->GetDimensions(info, output_shape.data(), dimensions)) &&
           succeeded(api_, api_->GetTensorShapeElementCount(info, &count));
  api_->ReleaseTensorTypeAndShapeInfo(info);
  if (!shaped)
    return false;
  float *values = nullptr;
  if (!succeeded(api_,
                 api_->GetTensorMutableData(result.value, reinterpret_cast<void **>(&values))))
    return false;
  output.assign(values, values + count);
  return true;
}

} // namespace ocr_service
