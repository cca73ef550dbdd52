// Inline functions: a function compiled from a text into a value of its own
// (what `inline` and anonymous functions make), and the calls that run such
// a value in a frame whose code lies in the value on the data stack.
//
// The value is {int16 code length n; n code words starting with the code
// header; int16 source length m; the m source bytes; zero bytes to a
// multiple of 8; optionally the image of a bound value}, the bound value
// being passed as an extra first argument on every call.

#include <cstring>

#include "base/number_format.h"
#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler/inline_functions.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/code/safe_code.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

// "Inline function error": the expression of a variable-outputs form did
// not compile.
constexpr int kInlineError = 151;

// Appends pieces of a generated text; with no buffer it only measures.
struct TextWriter {
  char* out = nullptr;
  int64_t length = 0;
  void Add(const char* text, int64_t n) {
    if (out != nullptr && n > 0) std::memcpy(out + length, text, size_t(n));
    length += n;
  }
  void Add(const char* text) { Add(text, static_cast<int64_t>(std::strlen(text))); }
  void AddNumber(int64_t k) {
    char digits[kInt64DecimalLength];
    Add(digits, WriteDecimal(k, digits));
  }
};

bool IsWordChar(uint16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the text's first word (after blanks) is `word`.
bool StartsWithWord(const uint16_t* text, int length, const char* word) {
  int i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
    ++i;
  const int n = static_cast<int>(std::strlen(word));
  if (length - i < n) return false;
  for (int k = 0; k < n; ++k)
    if (text[i + k] != static_cast<unsigned char>(word[k])) return false;
  return i + n >= length || !IsWordChar(text[i + n]);
}

// What the generated text of an expression needs besides the expression.
// Depths are those of the arguments with `shift` values pushed above them.
struct ExpressionForm {
  int textDepth = 0;
  int firstName = 0, nameCount = 0;  // depth of the first name string; names follow above
  char inferred = 0;                  // the inferred argument, or 0
  int parameterDepth = -1;            // the structure of bound values, or -1
  int parameterCount = 0;             // its fields
  bool variableOutputs = false;
  int shift = 0;
};

// The characters of the string at `depth` (read in place, unchanged).
struct Chars {
  const uint16_t* at = nullptr;
  int length = 0;
};
Chars StringAt(InterpContext* ctx, int depth) {
  Chars c;
  uint16_t* chars = nullptr;
  if (GetStringArg(ctx, depth, &chars, &c.length) == kOk) c.at = chars;
  if (c.at == nullptr) c.length = 0;
  return c;
}

void AddChars(TextWriter& w, const uint16_t* chars, int n) {
  for (int i = 0; i < n; ++i) {
    const char c = static_cast<char>(chars[i]);
    w.Add(&c, 1);
  }
}

// "_" and, when some argument is "_K", K + 1: the name of the argument that
// carries several bound values.
int64_t BoundListSuffix(InterpContext* ctx, const ExpressionForm& form) {
  int64_t suffix = -1;
  for (int k = 0; k < form.nameCount; ++k) {
    const Chars name = StringAt(ctx, form.firstName + form.shift - k);
    if (name.length < 2 || name.at[0] != '_') continue;
    int64_t value = 0;
    bool digits = true;
    for (int c = 1; c < name.length && digits; ++c) {
      digits = name.at[c] >= '0' && name.at[c] <= '9';
      if (digits && value < (int64_t{1} << 40)) value = value * 10 + (name.at[c] - '0');
    }
    if (digits) suffix = value + 1;
  }
  return suffix;
}

int AddFieldName(InterpContext* ctx, const ExpressionForm& form, int field, TextWriter& w) {
  const char* text = nullptr;
  int length = 0;
  if (const int status =
          GetStructFieldName(ctx, form.parameterDepth + form.shift, field, &text, &length))
    return status;
  if (length == 0) return kNullName;
  w.Add(text, length);
  return kOk;
}

// Writes (or measures) the function text of an expression.
int WriteExpressionText(InterpContext* ctx, const ExpressionForm& form, TextWriter& w) {
  w.Add(form.variableOutputs ? "function varargout=f(" : "function y=f(");
  const int64_t suffix = form.parameterCount > 1 ? BoundListSuffix(ctx, form) : -1;
  bool first = true;
  if (form.parameterCount > 1) {
    w.Add("_");
    if (suffix >= 0) w.AddNumber(suffix);
    first = false;
  } else if (form.parameterCount == 1) {
    if (const int status = AddFieldName(ctx, form, 1, w)) return status;
    first = false;
  }
  for (int k = 0; k < form.nameCount; ++k) {
    const Chars name = StringAt(ctx, form.firstName + form.shift - k);
    if (!first) w.Add(",");
    AddChars(w, name.at, name.length);
    first = false;
  }
  if (form.inferred != 0) {
    if (!first) w.Add(",");
    w.Add(&form.inferred, 1);
  }
  w.Add(");");
  if (form.parameterCount > 1) {
    w.Add("(");
    for (int f = 1; f <= form.parameterCount; ++f) {
      if (f > 1) w.Add(",");
      if (const int status = AddFieldName(ctx, form, f, w)) return status;
    }
    w.Add(")=deal(_");
    if (suffix >= 0) w.AddNumber(suffix);
    w.Add("{:});");
  }
  const Chars e = StringAt(ctx, form.textDepth + form.shift);
  const int n = e.length;
  if (form.variableOutputs) {
    int open = 0;
    while (open < n && e.at[open] != '(') ++open;
    int last = n;
    if (open < n) {
      while (last > open + 1 && (e.at[last - 1] == ' ' || e.at[last - 1] == '\t')) --last;
      if (last > open + 1 && e.at[last - 1] == ')') --last;
    }
    w.Add("varargout=apply(@");
    AddChars(w, e.at, open);
    w.Add(",{");
    if (open < n) AddChars(w, e.at + open + 1, last - (open + 1));
    // At least one output: a call whose outputs are not fixed (a statement
    // showing its value) still gives one; apply asks for fewer when the
    // function gives none.
    w.Add("},max(nargout,1));");
  } else {
    w.Add("y=");
    AddChars(w, e.at, n);
    w.Add(";");
  }
  return kOk;
}

// Pushes the bound value of an expression: the single field's value, or a
// list of the fields' values.
int PushBoundValues(InterpContext* ctx, int structDepth, int fields) {
  const StackMark mark(ctx);
  for (int f = 1; f <= fields; ++f) {
    int name = 0;
    int status = GetStructFieldId(ctx, structDepth + (f - 1), f, &name);
    if (status == kOk) status = PushStructField(ctx, structDepth + (f - 1), name);
    if (status != kOk) return mark.Restore(ctx, status);
  }
  if (fields > 1) {
    if (const int status = MakeList(ctx, fields, false, nullptr, 0)) return mark.Restore(ctx, status);
  }
  return kOk;
}

bool HasReadfnHook(InterpContext* ctx) {
  return FindExtensionRecord(ctx, "+readfn", nullptr, 0, nullptr) != nullptr;
}

// Compiles the text lying in the work value on top into an inline value
// pushed above it, with the image of the value at `boundDepth` (counted
// before the push; -1 none) appended.
int CompileInlineValue(InterpContext* ctx, int library, int boundDepth, bool variableOutputs) {
  if (int64_t{ctx->typeTop} + kEntryWords > ctx->typeCapacity) return kStackOverflow;
  const int32_t half = (ctx->dataCapacity - ctx->dataUsed) / 2;
  if (half < 2) return kDataOverflow;
  const ValueEntry textEntry = *EntryAtDepth(ctx, 0);
  const int32_t textUnit = PayloadUnitAtDepth(ctx, 0);
  int16_t textLength16 = 0;
  std::memcpy(&textLength16, DataStack(ctx) + textUnit, 2);
  const int textLength = static_cast<uint16_t>(textLength16);
  if (textEntry.size * int64_t{8} < 2 + int64_t{textLength}) return kIllegal;
  const char* text = reinterpret_cast<const char*>(DataStack(ctx) + textUnit) + 2;

  const int32_t codeUnit = ctx->dataUsed;
  auto* value = reinterpret_cast<int16_t*>(DataStack(ctx) + codeUnit);
  ctx->dataUsed += half;
  ctx->errorFunction = -2;
  int words = 0;
  int status = CompileFunctionBody(ctx, library, text, textLength, false, value + 1,
                                   4 * half - 4, &words, nullptr, nullptr, 0, kModeInline, 1, 1,
                                   nullptr, false, HasReadfnHook(ctx), false, false);
  ctx->dataUsed -= half;
  if (status != kOk) {
    if (variableOutputs && !IsMemoryExhaustion(status)) {
      SetErrorMessage(ctx, 0, nullptr, 0, false);
      return kInlineError;
    }
    return status;
  }
  // Code, source and padding, then the bound value's image.
  const int64_t sourceAt = kCodeLengthBytes + 2 * int64_t{words};
  const int64_t paddedBytes = (sourceAt + 2 + textLength + 7) / 8 * 8;
  int imageUnits = 0;
  if (boundDepth >= 0) {
    if (const int got = GetValueCopySize(ctx, boundDepth, &imageUnits)) return got;
  }
  const int64_t bytes = paddedBytes + 8 * int64_t{imageUnits};
  if (bytes > 8 * int64_t{half}) return kDataOverflow;
  auto* out = reinterpret_cast<unsigned char*>(DataStack(ctx) + codeUnit);
  const int16_t codeWords = static_cast<int16_t>(words);
  std::memcpy(out, &codeWords, 2);
  // A function made by sandboxed code, or by a text taken as data, stays
  // sandboxed wherever it is called.
  if (words >= kCodeHeaderWords && (IsCurrentFrameSandboxed(ctx) || IsRunningSafeCode(ctx))) {
    int16_t flags = 0;
    std::memcpy(&flags, out + kCodeLengthBytes + 2 * kHeaderFlags, 2);
    flags = static_cast<int16_t>(flags | kFlagSandboxed);
    std::memcpy(out + kCodeLengthBytes + 2 * kHeaderFlags, &flags, 2);
  }
  std::memcpy(out + sourceAt, &textLength16, 2);
  std::memcpy(out + sourceAt + 2, text, size_t(textLength));
  std::memset(out + sourceAt + 2 + textLength, 0, size_t(paddedBytes - (sourceAt + 2 + textLength)));
  if (boundDepth >= 0) {
    if (const int copied = CopyValueOut(ctx, boundDepth, out + paddedBytes)) return copied;
  }
  void* payload = nullptr;
  if (const int pushed = PushBlob(ctx, BLOB_INLINE, static_cast<int>(bytes), &payload))
    return pushed;
  return payload == DataStack(ctx) + codeUnit ? kOk : kIllegal;
}

// Pushes a work value holding {int16 length, the text}; 3 when it does not fit.
int PushTextWork(InterpContext* ctx, int64_t length, char** text) {
  // The value keeps the source's length in a 16-bit word: however the
  // block grows, a longer text cannot be kept.
  if (length > 0x7FFF) return kObjectTooLarge;
  void* payload = nullptr;
  if (const int status = PushBlob(ctx, BLOB_WORK, static_cast<int>(length + 2), &payload))
    return status;
  const int16_t n = static_cast<int16_t>(length);
  std::memcpy(payload, &n, 2);
  *text = static_cast<char*>(payload) + 2;
  return kOk;
}

}  // namespace

int InlineBuiltin(InterpContext* ctx, BuiltinCall call) {
  int library = call.key;
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
  if (int64_t{kEntryWords} * n > ctx->typeTop) return kIllegal;
  const int textDepth = n - 1;
  if (!IsString(ctx, textDepth)) return kWrongTypeBuiltin;
  // Texts are compiled as bytes: a character beyond them would become
  // another one.
  if (!IsByteStringArgLossless(ctx, textDepth)) return kBadArg;
  const Chars source = StringAt(ctx, textDepth);
  {
    bool blank = true;
    bool comment = false;
    for (int i = 0; i < source.length && blank; ++i) {
      const uint16_t c = source.at[i];
      if (c == '\n' || c == '\r') comment = false;
      else if (comment) continue;
      else if (c == '%' || c == '#') comment = true;
      else if (c != ' ' && c != '\t') blank = false;
    }
    if (blank) return kBadArg;
  }
  const StackMark mark(ctx);
  int status = kOk;
  if (StartsWithWord(source.at, source.length, "function") ||
      StartsWithWord(source.at, source.length, "define")) {
    // A whole function text, with perhaps a value bound to its first input.
    if (n > 2 || (n == 2 && IsString(ctx, 0))) return kTooManyArgin;
    char* text = nullptr;
    if ((status = PushTextWork(ctx, source.length, &text)) != kOk) return status;
    const Chars again = StringAt(ctx, textDepth + 1);
    for (int i = 0; i < again.length; ++i) text[i] = static_cast<char>(again.at[i]);
    status = CompileInlineValue(ctx, library, n == 2 ? 1 : -1, false);
    if (status != kOk) return mark.Restore(ctx, status);
  } else {
    ExpressionForm form;
    form.textDepth = textDepth;
    int extra = n - 1;  // arguments after the text, at depths extra-1 .. 0
    int lowest = 0;     // depth of the last one still to be classified
    if (extra >= 1 && IsLogical(ctx, 0)) {
      uint8_t truth = 0;
      if ((status = GetBoolArg(ctx, 0, &truth)) != kOk) return status;
      form.variableOutputs = truth != 0;
      --extra;
      lowest = 1;
    }
    if (extra >= 1 && !IsString(ctx, lowest)) {
      if (!IsStruct(ctx, lowest)) return kWrongTypeBuiltin;
      int fields = 0;
      if ((status = GetListArg(ctx, lowest, &fields, nullptr)) != kOk) return status;
      if (fields > 0) {
        form.parameterDepth = lowest;
        form.parameterCount = fields;
      }
      --extra;
    }
    form.firstName = textDepth - 1;
    form.nameCount = extra;
    for (int k = 0; k < extra; ++k)
      if (!IsNameStringArg(ctx, form.firstName - k, nullptr)) return kWrongTypeBuiltin;
    if (extra == 0 && form.parameterCount == 0) {
      // The argument is the lone lowercase letter nearest to 'x'.
      int bestDistance = 1000;
      form.inferred = 'x';
      for (int i = 0; i < source.length; ++i) {
        const uint16_t c = source.at[i];
        if (c < 'a' || c > 'z' || c == 'i' || c == 'j') continue;
        const bool before = i > 0 && source.at[i - 1] >= 'a' && source.at[i - 1] <= 'z';
        const bool after =
            i + 1 < source.length && source.at[i + 1] >= 'a' && source.at[i + 1] <= 'z';
        if (before || after) continue;
        const int distance = c > 'x' ? c - 'x' : 'x' - c;
        if (distance < bestDistance) {
          bestDistance = distance;
          form.inferred = static_cast<char>(c);
        }
      }
    }
    TextWriter measure;
    if ((status = WriteExpressionText(ctx, form, measure)) != kOk) return status;
    int bound = -1;
    if (form.parameterCount > 0) {
      // The bound values (one, or a list of several) lie below the text.
      if ((status = PushBoundValues(ctx, form.parameterDepth, form.parameterCount)) != kOk)
        return mark.Restore(ctx, status);
      form.shift = 1;
      bound = 1;
    }
    TextWriter write;
    if ((status = PushTextWork(ctx, measure.length, &write.out)) != kOk)
      return mark.Restore(ctx, status);
    form.shift += 1;
    if ((status = WriteExpressionText(ctx, form, write)) != kOk) return mark.Restore(ctx, status);
    status = CompileInlineValue(ctx, library, bound, form.variableOutputs);
    if (status != kOk) return mark.Restore(ctx, status);
  }
  // The inline value replaces the arguments and the work values.
  const int work = (ctx->typeTop - mark.typeTop) / kEntryWords - 1;
  DeleteValues(ctx, 1, work + n);
  return kOk;
}

int EnterInlineFunction(InterpContext* ctx, int library, int nargin, int nargout,
                        bool saveSegment, bool resumeCaller) {
  if (nargin < 0 || int64_t{kEntryWords} * (nargin + 1) > ctx->typeTop) return kIllegal;
  const ValueEntry code = *EntryAtDepth(ctx, nargin);
  if (!IsBlob(code.flags) || code.aux != BLOB_INLINE) return kWrongTypeBuiltin;
  // A value is never trusted: its code and header must lie inside it.
  const auto* data = static_cast<const unsigned char*>(PayloadAtDepth(ctx, nargin));
  const int64_t bytes = 8 * int64_t{code.size};
  int16_t words = 0;
  if (bytes < kCodeLengthBytes + 2 * kCodeHeaderWords + 2) return kBadArg;
  std::memcpy(&words, data, 2);
  int16_t header[kCodeHeaderWords];
  std::memcpy(header, data + kCodeLengthBytes, sizeof header);
  if (words < kCodeHeaderWords || kCodeLengthBytes + 2 * int64_t{words} + 2 > bytes) return kBadArg;
  const int64_t headerWords =
      kCodeHeaderWords + int64_t{header[kHeaderInputCount]} +
      ((header[kHeaderFlags] & kFlagNoNameTable) ? 0 : int64_t{kVariableNameWords} * header[kHeaderVariableCount]);
  if (header[kHeaderInputCount] < 0 || header[kHeaderVariableCount] < 0 || headerWords >= words)
    return kBadArg;
  const ExecPosition caller = CurrentPosition(ctx);
  if (const int status = PushCallFrame(ctx, saveSegment ? &caller : nullptr, nullptr, library, 0,
                                       nargout, nargin, true, false, resumeCaller))
    return status;
  // Code made by sandboxed code runs sandboxed, whoever calls it. No value
  // can make its code trusted: the flag for that is read from the code area
  // only.
  if (header[kHeaderFlags] & kFlagSandboxed) SandboxCurrentFrame(ctx);
  ctx->segmentKind = SEGMENT_DATA_STACK;
  ctx->segmentFlag = 0;
  ctx->execOffset =
      static_cast<int32_t>(8 * int64_t{PayloadUnitAtDepth(ctx, 0)} + kCodeLengthBytes + 2 * headerWords);
  ctx->errorFunction = -1;
  ctx->errorLine = 0;
  ctx->errorLocationFlag = 0;
  return kOk;
}

}  // namespace oxe
