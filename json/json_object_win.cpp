// JsonObject's life: the engine and its set-up, copies, destruction, and
// loading a document.
#include "json/json_object.h"

#include <windows.h>

#include <string>
#include <vector>

#include "runtime/text/codepage.h"
#include "json/json_grammar.h"

extern const unsigned char json_object_script[];
extern const unsigned long json_object_script_size;

namespace {

const Text &embedded_script() {
  static const Text script(reinterpret_cast<const char *>(json_object_script),
                           json_object_script_size);
  return script;
}

// The document variable every object starts with.
constexpr const char *kDocumentVariable = "da";

// A new engine with the embedded script and an empty document in `var_name`;
// false only when no engine could be created (the set-up's own failures show
// in later calls, as with any script error).
bool start_engine(AutoObject &engine, const Text &var_name) {
  if (!AutoCreate(engine, "MSScriptControl.ScriptControl"))
    return false;
  AutoSetProperty(engine, "Language", "JavaScript");
  AutoCallBool(engine, "AddCode", {embedded_script()});
  AutoCallBool(engine, "Eval",
               {TextConcat("var ", var_name,
                           " = {}, str_Code = String.fromCharCode(9216), str_reg = new "
                           "RegExp(str_Code, 'g')")});
  return true;
}

// Engines started ahead of need, while the program had nothing else to do:
// starting one is most of what a short-lived object costs. They live in the
// apartment of the thread that started them, so only that thread takes them.
struct SpareEngines {
  AutoComScope com;
  DWORD thread = 0;
  std::vector<AutoObject> ready;
};

// Never destroyed: engines still held when the process ends (say, started
// after the end routines ran) are left to the system rather than released
// once COM has gone.
SpareEngines &spare_engines() {
  static SpareEngines *spares = new SpareEngines;
  return *spares;
}

bool take_spare_engine(AutoObject &engine, const Text &var_name) {
  SpareEngines &spares = spare_engines();
  if (spares.ready.empty() || spares.thread != GetCurrentThreadId() ||
      var_name != kDocumentVariable)
    return false;
  engine = std::move(spares.ready.back());
  spares.ready.pop_back();
  return true;
}

} // namespace

void prepare_json_engines(int count) {
  SpareEngines &spares = spare_engines();
  if (spares.thread != GetCurrentThreadId()) {
    release_json_engines();
    spares.thread = GetCurrentThreadId();
  }
  spares.com.enter();
  while (static_cast<int>(spares.ready.size()) < count) {
    AutoObject engine;
    if (!start_engine(engine, kDocumentVariable))
      return;
    spares.ready.push_back(std::move(engine));
  }
}

void release_json_engines() {
  SpareEngines &spares = spare_engines();
  // The engines go before COM does.
  spares.ready.clear();
  spares.com.leave();
}

JsonObject::JsonObject() : var_name_(kDocumentVariable) {
  init_engine();
}

JsonObject &JsonObject::operator=(JsonObject &&other) noexcept {
  if (this != &other) {
    destroy();
    var_name_ = std::move(other.var_name_);
    engine_ = std::move(other.engine_);
    engine_as_started_ = other.engine_as_started_;
    com_ = std::move(other.com_);
  }
  return *this;
}

void JsonObject::destroy() {
  // The engine goes before COM does.
  AutoClear(engine_);
  engine_as_started_ = false;
  com_.leave();
  var_name_.clear();
}

JsonObject JsonObject::copy() const {
  JsonObject twin{Unstarted{}};
  twin.var_name_ = var_name_;
  // The copy may outlive this object, so it keeps COM up by itself.
  twin.com_.enter();
  engine_as_started_ = false;
  AutoCopy(twin.engine_, engine_);
  return twin;
}

void JsonObject::init_engine() {
  com_.enter();
  engine_as_started_ = take_spare_engine(engine_, var_name_) || start_engine(engine_, var_name_);
}

bool JsonObject::parse(const Text &json) {
  return parse_wide(cp936_to_utf16(json));
}

bool JsonObject::parse_wide(std::u16string_view json) {
  if (!AutoIsEmpty(engine_) && !engine_as_started_) {
    AutoClear(engine_);
    init_engine();
  }
  if (AutoIsEmpty(engine_))
    return false;
  return load(json);
}

bool JsonObject::load(std::u16string_view text) {
  engine_as_started_ = false;
  eval_bool(TextConcat("var ", var_name_, " = null"));
  // The engine gets exactly the characters that were checked: the text is
  // handed over as it is. Only a JSON text is evaluated, and in parentheses,
  // so that a string is a value and never a program.
  if (json_text_is_valid(text)) {
    std::u16string script = u"var " + cp936_to_utf16(var_name_) + u" = (";
    script.append(text);
    script += u")";
    AutoCallBool(engine_, "AddCode", {script});
  }
  return eval_bool(TextConcat(var_name_, " != null"));
}

AutoObject JsonObject::get_engine() const {
  AutoObject engine;
  engine_as_started_ = false;
  AutoCopy(engine, engine_);
  return engine;
}

bool JsonObject::eval_bool(const Text &script) const {
  engine_as_started_ = false;
  return AutoCallBool(engine_, "Eval", {script});
}

Text JsonObject::eval_text(const Text &script) const {
  engine_as_started_ = false;
  return AutoCallText(engine_, "Eval", {script});
}

std::u16string JsonObject::eval_wide_text(const Text &script) const {
  engine_as_started_ = false;
  return AutoCallWideText(engine_, "Eval", {script});
}

double JsonObject::eval_number(const Text &script) const {
  engine_as_started_ = false;
  return AutoCallNumber(engine_, "Eval", {script});
}
