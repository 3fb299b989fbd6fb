// The host's control-object callbacks and prompt.
#include "host_sink.h"

#include <cstdlib>
#include <string_view>

#include "platform/utf8.h"

namespace fptr::tool {

namespace {

// These codes have the top bit set, so they become negative as int32_t, which is how COM marks a
// failure.
constexpr int32_t kHrBadParamCount = static_cast<int32_t>(0x8002000E);  // DISP_E_BADPARAMCOUNT
constexpr int32_t kHrTypeMismatch = static_cast<int32_t>(0x80020005);   // DISP_E_TYPEMISMATCH
constexpr int32_t kHrMemberNotFound = static_cast<int32_t>(0x80020003);  // DISP_E_MEMBERNOTFOUND

// Names compare without regard to case, as IDispatch names do.
bool SameName(std::u16string_view a, std::u16string_view b) {
  // Only the letters A to Z are folded, which suffices for the ASCII names it is given to match;
  // "SOERROR" equals "SOError".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// Besides the kinds, this checks that reference arguments carry a pointer, so Invoke may
// dereference them once it returns true.
bool Kinds(const ControlObjectArg* args, size_t count, std::initializer_list<ControlObjectArg::Kind> kinds) {
  if (count != kinds.size()) return false;
  size_t i = 0;
  for (ControlObjectArg::Kind k : kinds) {
    if (args[i].kind != k) return false;
    if (k == ControlObjectArg::Kind::kInt32Ref && !args[i].int32Ref) return false;
    if (k == ControlObjectArg::Kind::kStringRef && !args[i].stringRef) return false;
    ++i;
  }
  return true;
}

EventField Number(const char* name, int32_t value) {
  EventField f;
  f.name = name;
  f.number = value;
  return f;
}

}  // namespace

// An unknown name leaves dispId unchanged, and a null dispId turns the call into a plain test of
// whether the name exists.
int32_t HostSink::GetIdOfName(const std::u16string& name, int32_t* dispId) {
  static constexpr std::pair<std::u16string_view, int32_t> kNames[] = {
      {u"SOStatusUpdate", kStatusUpdate},
      {u"SOOutputComplete", kOutputComplete},
      {u"SOError", kError},
      {u"SODirectIO", kDirectIO},
  };
  for (const auto& [n, id] : kNames) {
    if (SameName(n, name)) {
      if (dispId) *dispId = id;
      return kHrOk;
    }
  }
  return kHrUnknownName;
}

// The count is tested before the kinds so that each mistake gets its own error code. Three of the
// events leave the switch and are output at its end; SODirectIO outputs its own and returns,
// because it may change pData afterwards.
int32_t HostSink::Invoke(int32_t dispId, ControlObjectArg* args, size_t count) {
  using K = ControlObjectArg::Kind;
  EventRecord event;
  switch (dispId) {
    case kStatusUpdate:
      if (count != 1) return kHrBadParamCount;
      if (!Kinds(args, count, {K::kInt32})) return kHrTypeMismatch;
      event.name = "SOStatusUpdate";
      event.fields = {Number("Data", args[0].value)};
      break;
    case kOutputComplete:
      if (count != 1) return kHrBadParamCount;
      if (!Kinds(args, count, {K::kInt32})) return kHrTypeMismatch;
      event.name = "SOOutputComplete";
      event.fields = {Number("OutputID", args[0].value)};
      break;
    case kError:
      if (count != 4) return kHrBadParamCount;
      if (!Kinds(args, count, {K::kInt32, K::kInt32, K::kInt32, K::kInt32Ref})) return kHrTypeMismatch;
      event.name = "SOError";
      // ErrorResponse is read for display and not written, so the caller keeps the value it passed
      // in.
      event.fields = {Number("ResultCode", args[0].value), Number("ResultCodeExtended", args[1].value),
                      Number("ErrorLocus", args[2].value), Number("ErrorResponse", *args[3].int32Ref)};
      break;
    case kDirectIO: {
      if (count != 3) return kHrBadParamCount;
      if (!Kinds(args, count, {K::kInt32, K::kInt32Ref, K::kStringRef})) return kHrTypeMismatch;
      event.name = "SODirectIO";
      EventField text;
      text.name = "pString";
      text.isText = true;
      text.text = *args[2].stringRef;
      event.fields = {Number("EventNumber", args[0].value), Number("pData", *args[1].int32Ref), text};
      // The event is shown as received; the stop request is the host's answer to it.
      output_.Event(event);
      if (args[0].value == 1) {
        // The old stop request is cleared before the transfer is announced. In the reverse order,
        // a request made between the two stores would be lost.
        eventStop_.store(false);
        eventTransfer_.store(true);
      }
      // With a limit of 5, a pData of 4 passes and 5 becomes -1. The limit stays in force for
      // later transfers, since nothing in the class clears stopSet_.
      if (args[0].value == 2 && stopSet_.load() && *args[1].int32Ref >= stopAt_.load()) *args[1].int32Ref = -1;
      if (args[0].value == 2 && eventStop_.load()) *args[1].int32Ref = -1;
      return kHrOk;
    }
    default:
      return kHrMemberNotFound;
  }
  output_.Event(event);
  return kHrOk;
}

// Only these exact spellings count; any other value leaves the answer unset, so an asker may still
// be used.
HostPrompt::HostPrompt(Output& output) : output_(output) {
  const char* env = std::getenv("FPTR_PROMPT");
  if (env) {
    const std::string_view v = env;
    if (v == "ok" || v == "OK") answer_.store(kOk);
    if (v == "cancel" || v == "Cancel") answer_.store(kCancel);
  }
}

bool HostPrompt::AskOkCancel(const std::u16string& text, const std::u16string& caption) {
  const std::string t = Utf8FromWide(text), c = Utf8FromWide(caption);
  // Loaded once, so that a SetAnswer on another thread cannot change the decision halfway through.
  const int answer = answer_.load();
  bool ok = answer == kOk;
  // Without a set answer and without an asker, ok stays false, which means Cancel. Only answers
  // given without the asker are noted in the output.
  if (answer == kUnset && asker_) {
    ok = asker_(t, c);
  } else {
    output_.Note("  prompt \"" + c + "\": " + t + " -> " + (ok ? "OK" : "Cancel"));
  }
  return ok;
}

}  // namespace fptr::tool
