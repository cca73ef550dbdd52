/*
 * Answers a program's questions about the interpreter it runs in: its version, variables,
 * functions, libraries, builtins, operators, messages, sizes and memory, and what a single name
 * stands for. InfoBuiltin reduces a call to a one-letter kind, and RunListing picks the lister for
 * it. The lister writes through a Listing, which either prints lines to a descriptor or pushes one
 * value per entry on the stack. Listers return at the first failure and leave what they pushed
 * where it is; InfoBuiltin then cuts the stack back to its mark, or on success gathers the entries
 * and removes the arguments. The smaller builtins at the end each leave one result.
 */
#include "compiler/introspection.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "compiler/calls_by_name.h"
#include "compiler/compiler.h"
#include "compiler/enumerators.h"
#include "compiler/library_source.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/errors/messages.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"

namespace oxe {
namespace {

constexpr char kEngineVersion[] = "OXE 6.1";
// Size of a line buffer, terminator included, so a longer line is cut to 159 characters.
constexpr int kLineBytes = 160;

// --- Arguments ----------------------------------------------------------------------

// The positional arguments of a call whose only named argument may be fd.
struct Arguments {
  int fd = kFdOutput;
  int positional = 0;
  // Stays -1 when positional is 0, so positional has to be tested before this is used as a depth.
  int firstDepth = -1;  // depth of the first positional argument
};

// Walks from the first argument (deepest, nargin - 1) up to the top of the stack. A name marker
// has its value one entry above it, so both are passed over together. For info('v', fd=2), nargin
// is 3: depth 2 is positional, depth 1 is the marker and depth 0 its value, which gives positional
// 1 and firstDepth 2.
int ReadArguments(InterpContext* ctx, int nargin, Arguments* args) {
  int named = 0;
  for (int depth = nargin - 1; depth >= 0; --depth) {
    // A marker needs a value above it, so the entry at depth 0 is not tested as one and counts as
    // positional.
    if (depth >= 1 && IsNamedArgMarker(ctx, depth)) {
      ++named;
      --depth;  // its value
      continue;
    }
    if (args->positional++ == 0) args->firstDepth = depth;
  }
  const int fdDepth = FindNamedArg(ctx, nargin, ctx->idFd);
  // One named argument is allowed if it is fd, and none otherwise. With fd and a second name,
  // named is 2 against a limit of 1 and the call is refused.
  if (named > (fdDepth >= 0 ? 1 : 0)) return kUnknownNamedArg;
  if (fdDepth >= 0) {
    if (const int status = GetIntScalarArg(ctx, fdDepth, false, &args->fd)) return status;
  }
  return kOk;
}

// A short string argument as bytes; anything else is no kind at all.
bool ReadShortText(InterpContext* ctx, int depth, char* out, int size, int* length) {
  // The lossless test comes first, so that a character beyond a byte cannot turn into another one
  // and match a word by accident.
  if (!IsString(ctx, depth) || !IsByteStringArgLossless(ctx, depth)) return false;
  return GetByteStringArg(ctx, depth, out, size, length) == kOk;
}

// --- Listings -------------------------------------------------------------------------

// A listing is printed line by line, or built on the stack as one value per
// entry (a string, or a structure of named fields).
class Listing {
 public:
  Listing(InterpContext* ctx, bool printing, int fd) : ctx_(ctx), printing_(printing), fd_(fd) {}

  bool printing() const { return printing_; }
  int count() const { return count_; }

  // Printing.
  int Write(const char* text, int length = -1) {
    // A negative length means that the text ends in a zero byte and is measured here; names with a
    // known length pass it explicitly.
    return WriteToFd(ctx_, fd_, text, length < 0 ? static_cast<int>(std::strlen(text)) : length);
  }
  int WriteNumber(double x) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.15g", x);
    return Write(text, n);
  }
  int EndLine() { return WriteNewlineToFd(ctx_, fd_); }
  int Line(const char* text, int length = -1) {
    if (const int status = Write(text, length)) return status;
    return EndLine();
  }

  // Building: an entry that is a string, or a structure filled field by field.
  int PushText(const char* text, int length = -1) {
    const int status =
        PushByteString(ctx_, length < 0 ? static_cast<int>(std::strlen(text)) : length, text);
    // Counted only once the push has succeeded, so count() equals the number of entries lying on
    // the stack. InfoBuiltin hands that number to MakeList.
    if (status == kOk) ++count_;
    return status;
  }
  // Starts an entry that counts as one however many fields follow. The structure has to be on top
  // of the stack again before each field is added.
  int BeginStruct() {
    const int status = PushEmptyStruct(ctx_);
    if (status == kOk) ++count_;
    return status;
  }
  int TextField(const char* field, const char* text, int length = -1) {
    if (length < 0) length = static_cast<int>(std::strlen(text));
    // The value is pushed while the argument is evaluated, so when AddField runs it already lies
    // above the structure.
    return AddField(field, PushByteString(ctx_, length, text));
  }
  int NumberField(const char* field, double x) { return AddField(field, PushRealScalar(ctx_, x)); }
  int BoolField(const char* field, bool b) { return AddField(field, PushLogicalScalar(ctx_, b)); }
  int EmptyField(const char* field) { return AddField(field, PushEmptyMatrix(ctx_)); }
  // A field whose value the caller pushed on top of the structure.
  int AddField(const char* field, int pushed) {
    // Takes the status of the push itself, so a failed push ends here, before a field is appended
    // from whatever happens to be on top.
    if (pushed != kOk) return pushed;
    int id = 0;
    if (const int status = InternIdentifier(ctx_, field, static_cast<int>(std::strlen(field)),
                                            kMaxNameLength, &id))
      return status;
    return AppendStructField(ctx_, id);
  }

 private:
  InterpContext* ctx_;
  bool printing_;
  int fd_;
  int count_ = 0;
};

// --- Variables ('v', 'g', 'p') -------------------------------------------------------

// Element records of a list-family payload.
int CountElements(const unsigned char* payload, int32_t units) {
  // Counts by stepping from record to record, since records differ in size and the payload is
  // measured in units of 8 bytes.
  int count = 0;
  const unsigned char* at = payload;
  const unsigned char* end = payload + 8 * int64_t{units};
  while (end - at >= 8 * kElementHeaderUnits) {
    const ListElementHeader h = ReadElementHeader(at);
    // A negative size, or a record reaching past the end of the payload, ends the count. This
    // keeps the walk inside the payload, and only complete records are counted.
    if (h.size < 0 || 8 * (kElementHeaderUnits + int64_t{h.size}) > end - at) break;
    ++count;
    at = NextElementRecord(at);
  }
  return count;
}

// What the variable listing says of a value.
void DescribeValue(InterpContext* ctx, const ValueEntry& e, const unsigned char* payload,
                   char* out, int size) {
  // The tests run from the list family to blobs to plain numeric matrices, and what matches none
  // of them is called binary data. The meaning of aux depends on the family: a list kind or class
  // identifier, a blob kind, or a column count.
  if (IsListFamily(e.flags)) {
    switch (e.aux) {
      case LIST_STRUCT: std::snprintf(out, size, "struct size=%d", e.size); return;
      case LIST_PLAIN:
      case LIST_CELL:
      case LIST_STRUCT_ARRAY:
      case LIST_FIELD_VALUES:
        // Cell arrays and structure arrays are described as the lists they are.
        std::snprintf(out, size, "list length=%d size=%d", CountElements(payload, e.size), e.size);
        return;
      default: {
        const char* text = "";
        int length = 0;
        // For an object aux is the identifier of its class. If its text cannot be read, the
        // description keeps its shape with an empty class name.
        if (GetIdentifierText(ctx, e.aux, &text, &length) != kOk) length = 0;
        std::snprintf(out, size, "object class=%.*s size=%d", length, text, e.size);
        return;
      }
    }
  }
  if (IsBlob(e.flags)) {
    // The array kinds start with two 32-bit words, the element type and then the number of
    // dimensions. The words stay zero for an empty payload, which is never read.
    int32_t header[2] = {0, 0};
    if (e.size >= 1) std::memcpy(header, payload, sizeof header);
    switch (e.aux) {
      case BLOB_INLINE: std::snprintf(out, size, "inline function size=%d", e.size); return;
      case BLOB_ARRAY:
        std::snprintf(out, size, "array ndim=%d%s", header[1],
                      header[0] == ELEM_DOUBLE_COMPLEX ? " complex" : "");
        return;
      case BLOB_CHAR: std::snprintf(out, size, "char array ndim=%d", header[1]); return;
      case BLOB_LOGICAL: std::snprintf(out, size, "logical array ndim=%d", header[1]); return;
      default: std::snprintf(out, size, "binary data size=%d", e.size); return;
    }
  }
  if (IsPlainNumeric(e.flags)) {
    // The size counts the elements of both planes, so the row count is found by division. A
    // complex 2x3 matrix has size 12 and aux 3: 12 / 2 / 3 gives 2 rows. With no columns the
    // division is skipped and the result reads 0x0.
    const int64_t planes = IsComplexFlag(e.flags) ? 2 : 1;
    const int64_t rows = e.aux > 0 ? e.size / planes / e.aux : 0;
    std::snprintf(out, size, "%lldx%d%s", static_cast<long long>(rows), e.aux,
                  IsComplexFlag(e.flags) ? " complex" : "");
    return;
  }
  std::snprintf(out, size, "binary data size=%d", e.size);
}

int ListVariables(InterpContext* ctx, Listing& out) {
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx, &names, &count);
  // Only the printed form says that there is nothing; the built form returns no entries, which
  // becomes an empty list.
  if (out.printing() && count == 0) return out.Line("No variable");
  for (int i = 0; i < count; ++i) {
    // One byte more than a stored name and all zero, so the copy is terminated even when the name
    // fills its whole slot.
    char name[kVariableNameBytes + 1] = {};
    std::memcpy(name, names + int64_t{i} * kVariableNameBytes, kVariableNameBytes);
    const int length = StoredNameLength(name);
    ValueEntry e{};
    const unsigned char* payload = nullptr;
    // State 0 is an undefined variable and 1 a global one. Only for other states are the entry and
    // payload used to describe a value.
    const int state = InspectVariable(ctx, i, &e, &payload);
    if (out.printing()) {
      char description[96];
      if (state == 0) std::snprintf(description, sizeof description, "not defined");
      else if (state == 1) std::snprintf(description, sizeof description, "global");
      else DescribeValue(ctx, e, payload, description, sizeof description);
      char line[kLineBytes];
      const int n = std::snprintf(line, sizeof line, "%.*s (%s)", length, name, description);
      // snprintf returns the length the full text would have had, so it is brought back to what
      // the buffer holds before it is used as a count.
      if (const int status = out.Line(line, n < int(sizeof line) ? n : int(sizeof line) - 1))
        return status;
      // The names may lie where a write can move nothing: read them again.
      GetVariableTable(ctx, &names, &count);
      continue;
    }
    if (const int status = out.BeginStruct()) return status;
    if (const int status = out.TextField("name", name, length)) return status;
    // A global counts as defined here, because its state is 1; the built form does not tell the
    // two apart.
    if (const int status = out.BoolField("defined", state != 0)) return status;
    // The table is fetched again after the pushes, so the next name is not read through a pointer
    // taken before them.
    GetVariableTable(ctx, &names, &count);
  }
  return kOk;
}

// Global (qualifier -1) or persistent variables of the function table.
int ListSharedVariables(InterpContext* ctx, Listing& out, bool global) {
  // Shared variables have no table of their own: they are entries among the functions and
  // libraries, and the qualifier separates global ones (-1) from persistent ones.
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (!IsVariableEntry(entry) || (entry[kEntryQualifier] == -1) != global) continue;
    const char* text = nullptr;
    int length = 0;
    // An entry whose name cannot be read is left out, and the listing goes on.
    if (GetIdentifierText(ctx, entry[kEntryOwner], &text, &length) != kOk) continue;
    char name[kNameBufferBytes];
    if (length > kMaxNameLength) length = kMaxNameLength;
    // The name is copied to a local buffer before anything is written or pushed, so neither step
    // depends on the identifier's own storage.
    std::memcpy(name, text, size_t(length));
    const int status = out.printing() ? out.Line(name, length) : out.PushText(name, length);
    if (status != kOk) return status;
  }
  return kOk;
}

// --- Functions and libraries ('f', 'm', 'I', 'l', 'u') ----------------------------------

// Copies an identifier's text, cut to a name's length; empty for none.
int IdentifierName(InterpContext* ctx, int32_t id, char (&out)[kNameBufferBytes]) {
  const char* text = nullptr;
  int length = 0;
  // Identifier 0 stands for none, as in the qualifier of a function that belongs to no class. A
  // failed lookup gives the same empty text, and the result is terminated in either case.
  if (id == 0 || GetIdentifierText(ctx, id, &text, &length) != kOk) length = 0;
  if (length > kMaxNameLength) length = kMaxNameLength;
  if (length > 0) std::memcpy(out, text, size_t(length));
  out[length] = '\0';
  return length;
}

// Kind 'f' keeps functions without a class, 'm' those with one, and 'I' both sorts provided their
// code is loaded.
int ListFunctions(InterpContext* ctx, Listing& out, char kind) {
  bool any = false;
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (!IsFunctionEntry(entry)) continue;
    const bool method = entry[kEntryQualifier] != 0;
    // A positive value is the position of the function's code; anything else means that the
    // function is known but not loaded.
    const bool compiled = entry[kEntryCode] > 0;
    if ((kind == 'f' && method) || (kind == 'm' && !method) || (kind == 'I' && !compiled))
      continue;
    any = true;
    char name[kNameBufferBytes], className[kNameBufferBytes], library[kNameBufferBytes];
    const int nameLength = IdentifierName(ctx, entry[kEntryKey], name);
    IdentifierName(ctx, entry[kEntryQualifier], className);
    const char* libraryText = nullptr;
    int libraryLength = 0;
    if (GetFunctionLibraryName(ctx, i, &libraryText, &libraryLength) != kOk) libraryLength = 0;
    if (libraryLength > kMaxNameLength) libraryLength = kMaxNameLength;
    if (libraryLength > 0) std::memcpy(library, libraryText, size_t(libraryLength));
    library[libraryLength] = '\0';
    // The code position counts 16-bit words from the start of the code area and points at the code
    // header, which holds the first source line. Without code there is no header to read, and -1
    // stands for no line.
    const int line =
        compiled ? reinterpret_cast<const int16_t*>(CodeArea(ctx))[entry[kEntryCode] + kHeaderFirstLine]
                 : -1;
    if (out.printing()) {
      char text[kLineBytes];
      int n = 0;
      auto add = [&](const char* part) {
        n += std::snprintf(text + n, sizeof text - size_t(n), "%s", part);
        // Keeps n at 159 at most, so the space left for the next part is at least 1 byte. Once the
        // line is full, further parts add nothing and cannot run past the buffer.
        if (n >= int(sizeof text)) n = int(sizeof text) - 1;
      };
      if (!compiled) add("(");
      if (libraryLength > 0) {
        add(library);
        add(":");
        if (compiled) {
          char number[16];
          std::snprintf(number, sizeof number, "%d", line);
          add(number);
        }
        add(HasOwnerFlag(entry, kPrivateFunctionBit) ? "/." : "/");
      }
      if (method) {
        add(className);
        add("::");
      }
      add(name);
      if (!compiled) add(")");
      if (const int status = out.Line(text, n)) return status;
      continue;
    }
    if (const int status = out.BeginStruct()) return status;
    if (const int status = out.TextField("library", library)) return status;
    // Left out for 'f', where the filter above lets no entry with a class through.
    if (kind != 'f') {
      if (const int status = out.TextField("class", className)) return status;
    }
    if (const int status = out.TextField("name", name, nameLength)) return status;
    // Left out for 'I', where the filter has already dropped every function that is not loaded.
    if (kind != 'I') {
      if (const int status = out.BoolField("loaded", compiled)) return status;
    }
    // The field is present in every entry, so that all structures have the same fields; it is
    // empty when there is no positive line number.
    const int status = line > 0 ? out.NumberField("line", line) : out.EmptyField("line");
    if (status != kOk) return status;
  }
  if (!any && out.printing()) return out.Line(kind == 'f' ? "No user function" : "No library");
  return kOk;
}

// Runs in two forms. With usedByRunning it gives bare names, filtered by their relation to the
// current library; otherwise it gives every library together with the names of the libraries
// related to it.
int ListLibraries(InterpContext* ctx, Listing& out, bool usedByRunning) {
  int running = -1;
  // Looked up only for the filtered form; the -1 is never compared in the other one.
  if (usedByRunning) running = GetCurrentLibrary(ctx);
  bool any = false;
  for (int l = 0; l < ctx->functionCount; ++l) {
    const int32_t* entry = FunctionEntry(ctx, l);
    if (!IsLibraryEntry(entry)) continue;
    if (usedByRunning && !LibraryUsesLibrary(ctx, l, running)) continue;
    any = true;
    char name[kNameBufferBytes];
    const int nameLength = IdentifierName(ctx, entry[kEntryOwner], name);
    if (usedByRunning) {
      const int status = out.printing() ? out.Line(name, nameLength) : out.PushText(name, nameLength);
      if (status != kOk) return status;
      continue;
    }
    if (out.printing()) {
      if (const int status = out.Write(name, nameLength)) return status;
      if (const int status = out.Write(": ")) return status;
    } else {
      if (const int status = out.BeginStruct()) return status;
      if (const int status = out.TextField("library", name, nameLength)) return status;
    }
    int used = 0;
    // The whole table is scanned again for each library, so the work grows with the square of its
    // size.
    for (int u = 0; u < ctx->functionCount; ++u) {
      const int32_t* other = FunctionEntry(ctx, u);
      if (!IsLibraryEntry(other) || !LibraryUsesLibrary(ctx, u, l)) continue;
      char usedName[kNameBufferBytes];
      const int usedLength = IdentifierName(ctx, other[kEntryOwner], usedName);
      int status = kOk;
      if (out.printing()) {
        if (used > 0) status = out.Write(", ");
        if (status == kOk) status = out.Write(usedName, usedLength);
      } else {
        // Pushed directly, not through PushText: these names are parts of one field and must not
        // raise the entry count.
        status = PushByteString(ctx, usedLength, usedName);
      }
      if (status != kOk) return status;
      ++used;
    }
    if (out.printing()) {
      if (const int status = out.EndLine()) return status;
    } else {
      // The names lie above the structure. MakeList folds the top `used` values into one, which
      // brings the structure to just below it, as AddField needs. With no names the field is an
      // empty list.
      if (const int status = out.AddField("sublibraries", MakeList(ctx, used, false, nullptr, 0)))
        return status;
    }
  }
  if (!any && out.printing()) return out.Line("No library");
  return kOk;
}

// --- Builtins, operators, messages, sizes --------------------------------------------

int ListBuiltins(InterpContext* ctx, Listing& out) {
  // Writes one entry for both sources below, the engine's own table and the extension tables. In
  // print a trailing " u" marks a function that is not trusted.
  auto one = [&](const char* module, int moduleLength, const char* name, int nameLength,
                 bool trusted) -> int {
    if (out.printing()) {
      char line[kLineBytes];
      const int n = std::snprintf(line, sizeof line, "%.*s/%.*s%s", moduleLength, module,
                                  nameLength, name, trusted ? "" : " u");
      return out.Line(line, n < int(sizeof line) ? n : int(sizeof line) - 1);
    }
    if (const int status = out.BeginStruct()) return status;
    if (const int status = out.TextField("name", name, nameLength)) return status;
    if (const int status = out.TextField("module", module, moduleLength)) return status;
    return out.BoolField("trusted", trusted);
  };
  const BuiltinRecord* builtins = BuiltinRecords();
  // The table ends at a record with a negative opcode, not at an empty name.
  for (int b = 0; builtins[b].opcode >= 0; ++b) {
    if (const int status = one("OXE", 3, builtins[b].name,
                               static_cast<int>(strnlen(builtins[b].name, kBuiltinNameBytes)), true))
      return status;
  }
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables; ++t) {
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    // Set anew for each table, so a module heading does not carry over into the next one.
    // Functions before the first heading are listed under OXE as not trusted.
    const char* module = "OXE";
    int moduleLength = 3;
    bool trusted = false;
    for (int r = 0; records[r].name[0] != '\0'; ++r) {
      const char first = records[r].name[0];
      // The length is bounded by the field, since a name that fills it has no terminating zero.
      const int length = static_cast<int>(strnlen(records[r].name, kRecordNameBytes));
      // Such a record is a heading, not a function: it names the module of the records after it,
      // and '!' also marks them trusted. "!abc" has length 4 and gives module "abc" of length 3.
      if (first == '@' || first == '!') {
        module = records[r].name + 1;
        moduleLength = length - 1;
        trusted = first == '!';
        continue;
      }
      // Skips records that are not callable by name, such as hooks starting with '+'. The cast
      // matters because isalpha is undefined for negative values, which a plain char can hold.
      if (!std::isalpha(static_cast<unsigned char>(first)) && first != '_') continue;
      if (const int status = one(module, moduleLength, records[r].name, length, trusted))
        return status;
    }
  }
  return kOk;
}

int ListOperators(InterpContext* ctx, Listing& out) {
  static const char* const kKinds[] = {"", "prefix", "infix", "postfix", "special"};
  const char* function = nullptr;
  int category = 0, precedence = 0;
  for (int n = 0;; ++n) {
    // The index n drives the enumeration, and the null symbol after the last operator is the
    // normal end of the loop.
    const char* symbol = NextOperator(ctx, n, &function, &category, &precedence);
    if (symbol == nullptr) return kOk;
    if (out.printing()) {
      char line[64];
      const int length = function ? std::snprintf(line, sizeof line, "%s (%s)", symbol, function)
                                  : std::snprintf(line, sizeof line, "%s", symbol);
      if (const int status = out.Line(line, length)) return status;
      continue;
    }
    if (const int status = out.BeginStruct()) return status;
    if (const int status = out.TextField("name", symbol)) return status;
    // An operator without a function still gets the field, as an empty string, so that all entries
    // have the same fields.
    if (const int status = out.TextField("function", function ? function : "")) return status;
    if (const int status = out.TextField("kind", kKinds[category])) return status;
    if (const int status = out.NumberField("priority", precedence)) return status;
  }
}

int ListMessages(InterpContext* ctx, Listing& out) {
  // Several extensions may each bring a message table. The hook found last is passed back in, so
  // the search resumes after it until none is left.
  for (const ExtFunctionRecord* hook = nullptr;
       (hook = FindExtensionRecord(ctx, "+errmsgtable", hook, 0, nullptr)) != nullptr;) {
    // For this hook the function field holds the address of a message table, not code. It must not
    // be called; its records end at a null message.
    const auto* table = reinterpret_cast<const ErrMsgRecord*>(hook->function);
    if (table == nullptr) continue;
    for (const ErrMsgRecord* r = table; r->message != nullptr; ++r) {
      if (std::strchr(r->message, '%') != nullptr) continue;  // a template
      const char* id = r->identifier ? r->identifier : "";
      if (out.printing()) {
        int status = out.Write(id);
        if (status == kOk) status = out.Write(" ");
        if (status == kOk) status = out.Line(r->message);
        if (status != kOk) return status;
        continue;
      }
      if (const int status = out.BeginStruct()) return status;
      if (const int status = out.TextField("id", id)) return status;
      if (const int status = out.TextField("msg", r->message)) return status;
    }
  }
  return kOk;
}

// Lists the records as they stand, including the headings and hooks that ListBuiltins leaves out.
int ListRecordNames(InterpContext* ctx, Listing& out) {
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables; ++t) {
    if (t > 0) {
      // The "-" separates two tables. In the built form it is an entry like the others and is
      // counted.
      const int status = out.printing() ? out.Line("-") : out.PushText("-");
      if (status != kOk) return status;
    }
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    for (int r = 0; records[r].name[0] != '\0'; ++r) {
      const int length = static_cast<int>(strnlen(records[r].name, kRecordNameBytes));
      const int status = out.printing() ? out.Line(records[r].name, length)
                                        : out.PushText(records[r].name, length);
      if (status != kOk) return status;
    }
  }
  return kOk;
}

// Block positions are 32-bit offsets, whatever the width of a host pointer.
int ListSizes(Listing& out) {
  // The same facts appear as lines here and as fields below, so both forms have to be changed
  // together: "be" false is little-endian, "columnwise" false is row-wise.
  if (out.printing()) {
    static const char* const kLines[] = {"int: 4 bytes", "double: 8 bytes", "ptr: 4 bytes",
                                         "little-endian", "array layout: row-wise"};
    for (const char* line : kLines)
      if (const int status = out.Line(line)) return status;
    return kOk;
  }
  if (const int status = out.BeginStruct()) return status;
  if (const int status = out.NumberField("int", 4)) return status;
  if (const int status = out.NumberField("double", 8)) return status;
  if (const int status = out.NumberField("ptr", 4)) return status;
  if (const int status = out.BoolField("be", false)) return status;
  return out.BoolField("columnwise", false);
}

// --- memory ----------------------------------------------------------------------------

int MemoryListing(InterpContext* ctx, Listing& out, bool details) {
  // Type stack words take 4 bytes, data units and heap cells 8. With typeTop 100, 50 data units
  // and 10 heap cells in use, that is 400 + 400 + 80 = 880 bytes. Computing in double keeps large
  // stacks from overflowing an int.
  const double descr = 4.0 * ctx->typeTop;
  const double data = 8.0 * ctx->dataUsed;
  const double variables = 8.0 * GetHeapUsage(ctx);
  const double used = descr + data + variables;
  const double max = 4.0 * ctx->typeCapacity + 8.0 * ctx->dataCapacity + 8.0 * ctx->heapCells;
  struct Row {
    const char* label;
    const char* field;
    double bytes;
  };
  // The order matters: without details only the first two rows, used and max, are shown.
  const Row rows[] = {{"Used: ", "used", used},   {"Max: ", "max", max},
                      {"Data: ", "data", data},   {"Descr: ", "descr", descr},
                      {"Variables: ", "variables", variables}};
  const int count = details ? 5 : 2;
  if (!out.printing()) {
    if (const int status = out.BeginStruct()) return status;
  }
  for (int i = 0; i < count; ++i) {
    if (!out.printing()) {
      // The returned fields hold exact byte counts; only the printed form is rounded to KB or MB.
      if (const int status = out.NumberField(rows[i].field, rows[i].bytes)) return status;
      continue;
    }
    char text[48];
    const int n = FormatByteCount(rows[i].bytes, text, sizeof text);
    if (const int status = out.Write(rows[i].label)) return status;
    if (const int status = out.Line(text, n)) return status;
  }
  return kOk;
}

// Kinds whose returned listing is a structure array.
bool ReturnsStructArray(char kind) { return std::strchr("boflmvtIe", kind) != nullptr; }

// 'M' and 'I' are set by the memory and inmem selectors only; InfoBuiltin refuses them as an
// argument of info.
int RunListing(InterpContext* ctx, Listing& out, char kind, bool details) {
  switch (kind) {
    case 'M': return MemoryListing(ctx, out, details);
    case 'v': return ListVariables(ctx, out);
    case 'f':
    case 'm':
    case 'I': return ListFunctions(ctx, out, kind);
    case 'g': return ListSharedVariables(ctx, out, true);
    case 'p': return ListSharedVariables(ctx, out, false);
    case 'l': return ListLibraries(ctx, out, false);
    case 'u': return ListLibraries(ctx, out, true);
    case 'b': return ListBuiltins(ctx, out);
    case 'o': return ListOperators(ctx, out);
    case 'e': return ListMessages(ctx, out);
    case 't': return kOk;  // no task runs beside the main program
    case 'n': return ListRecordNames(ctx, out);  // "internal"
    case 's': return ListSizes(out);
    default: return kUnknownOption;
  }
}

}  // namespace

// Changes unit at 64 KB and at 64 MB, so a scaled number is at least 64. The value is rounded
// down: 65535 gives "65535 bytes", and 70000 / 1024 = 68.4 gives "68 KB".
int FormatByteCount(double bytes, char* out, int size) {
  int n = 0;
  if (bytes < 65536) n = std::snprintf(out, size_t(size), "%.0f bytes", bytes);
  else if (bytes < 67108864) n = std::snprintf(out, size_t(size), "%.0f KB", std::floor(bytes / 1024));
  else n = std::snprintf(out, size_t(size), "%.0f MB", std::floor(bytes / 1048576));
  // Returns the length actually stored, also when the text was cut to the buffer.
  return n < size ? n : size - 1;
}

// Serves three builtins, told apart by selector: 'M' for memory, 'm' for inmem, anything else for
// info. Fewer than one output means that the listing is printed instead of returned.
int InfoBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  Arguments args;
  if (const int status = ReadArguments(ctx, nargin, &args)) return status;
  char kind = 0;
  bool details = false;
  bool version = false;
  char text[16];
  int length = 0;
  switch (static_cast<char>(selector)) {
    case 'M':  // memory [details]
      kind = 'M';
      if (args.positional > 1) return kBadArg;
      if (args.positional == 1) {
        // Unlike the kinds of info, this option has to be spelled out; a first letter alone is
        // refused.
        if (!ReadShortText(ctx, args.firstDepth, text, sizeof text, &length) ||
            length != 7 || std::memcmp(text, "details", 7) != 0)
          return kUnknownOption;
        details = true;
      }
      break;
    case 'm':  // inmem
      if (args.positional != 0) return kBadArg;
      kind = 'I';
      break;
    default:  // info [kind]
      if (args.positional > 1) return kBadArg;
      if (args.positional == 0) {
        // The kind stays 0 on this path, so both the printing and the building branch test version
        // before they look at kind.
        version = true;
        break;
      }
      if (!ReadShortText(ctx, args.firstDepth, text, sizeof text, &length)) {
        // A long text can only be a word that selects by its first letter.
        uint16_t* chars = nullptr;
        int n = 0;
        if (GetStringArg(ctx, args.firstDepth, &chars, &n) != kOk) return kUnknownOption;
        // Only an ASCII character is kept; the 16-bit value of any other must not be cut down to a
        // letter that happens to select a listing.
        text[0] = n > 0 && chars[0] < 128 ? static_cast<char>(chars[0]) : 0;
        length = n > 0 ? 1 : 0;
      }
      if (length == 0 || text[0] == 'I') return kUnknownOption;
      // The first letter decides, so "variables" and "v" are the same. "internal" needs the full
      // comparison, because its own first letter selects nothing.
      kind = length == 8 && std::memcmp(text, "internal", 8) == 0 ? 'n' : text[0];
      if (std::strchr("vfmgplubotesn", kind) == nullptr) return kUnknownOption;
      break;
  }

  const bool printing = nargout < 1;
  if (printing) {
    // Tested before any output, so a call that lacks room for one more stack entry fails without
    // having printed half its answer.
    if (nargout < 0 && ctx->typeTop + kEntryWords > ctx->typeCapacity) return kStackOverflow;
    Listing out(ctx, true, args.fd);
    int status = kOk;
    if (version) {
      status = out.Line(kEngineVersion);
    } else {
      SetFdBuffering(ctx, args.fd, 1);
      status = RunListing(ctx, out, kind, details);
      // Held output is released on every path, an error included.
      SetFdBuffering(ctx, args.fd, 0);
    }
    if (status != kOk) return status;
    return EndWithoutResult(ctx, nargin, nargout);
  }

  // Taken while only the arguments are on the stack. Restoring it after an error drops entries and
  // half-filled structures alike.
  const StackMark mark(ctx);
  Listing out(ctx, false, args.fd);
  int status = kOk;
  if (version) {
    status = PushByteString(ctx, static_cast<int>(std::strlen(kEngineVersion)), kEngineVersion);
  } else {
    status = RunListing(ctx, out, kind, details);
    // One structure (sizes, memory) stands alone; the other listings are lists.
    if (status == kOk && kind != 's' && kind != 'M') {
      status = MakeList(ctx, out.count(), false, nullptr, 0);
      // The kinds left out of the conversion, 'g', 'p', 'u' and 'n', push plain strings, which
      // have no fields to make a structure array from. An empty listing stays an empty list.
      if (status == kOk && nargout == 1 && out.count() > 0 && ReturnsStructArray(kind))
        status = ListToStructArray(ctx);
    }
  }
  if (status != kOk) return mark.Restore(ctx, status);
  // The result lies on top of the arguments: one value is kept and the nargin values below it are
  // removed.
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// One function answers several platform questions: the selector 't' gives true and any other
// false. There are no arguments to replace, so the result is simply pushed.
int PlatformBuiltin(InterpContext* ctx, int nargin, int, intptr_t selector) {
  if (nargin != 0) return kBadArg;
  return PushLogicalScalar(ctx, static_cast<char>(selector) == 't');
}

int IsglobalBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (nargin != 1) return kBadArg;
  char name[kNameBufferBytes];
  int length = 0;
  bool global = false;
  if (!IsString(ctx, 0)) return kWrongTypeBuiltin;
  // A string that is no valid name cannot be a global variable, so it gives false, not an error.
  // Only an argument that is no string is refused.
  if (GetNameStringArg(ctx, 0, "", name, sizeof name, &length) == kOk && length <= kMaxNameLength) {
    const char* names = nullptr;
    int count = 0;
    GetVariableTable(ctx, &names, &count);
    for (int i = 0; i < count && !global; ++i) {
      const char* stored = names + int64_t{i} * kVariableNameBytes;
      // Lengths are compared first, so a name does not match a longer one that begins with it.
      // State 1 is the one ListVariables prints as global.
      if (StoredNameLength(stored) == length && std::memcmp(stored, name, size_t(length)) == 0)
        global = InspectVariable(ctx, i, nullptr, nullptr) == 1;
    }
  }
  return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, global));
}

// Looks the name up as a variable, then a function visible from the current library, then a native
// function, then a keyword. The first match wins, so a variable x gives "(var)/x" even if a
// function x exists. A name found nowhere gives an empty string.
int WhichBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (nargin != 1) return kBadArg;
  if (!IsString(ctx, 0)) return kWrongType;
  char name[kNameBufferBytes] = {};
  int length = 0;
  char answer[128] = {};
  int answerLength = 0;
  // A text that is not a name (at most 32 name characters) names nothing.
  if (GetNameStringArg(ctx, 0, ":", name, sizeof name, &length) == kOk && length > 0 &&
      length <= kMaxNameLength) {
    // The extension lookup and the "%s" formats below take the name without a length, so it has to
    // be terminated.
    name[length] = '\0';
    const char* names = nullptr;
    int count = 0;
    GetVariableTable(ctx, &names, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
      const char* stored = names + int64_t{i} * kVariableNameBytes;
      found = StoredNameLength(stored) == length && std::memcmp(stored, name, size_t(length)) == 0;
    }
    int function = -1;
    if (found) {
      answerLength = std::snprintf(answer, sizeof answer, "(var)/%s", name);
    } else if ((function = FindQualifiedFunction(ctx, name, length, GetCurrentLibrary(ctx))) >= 0) {
      FormatFunctionName(ctx, function, answer, 100, &answerLength);
    } else if (FindExtensionRecord(ctx, name, nullptr, 0, nullptr) != nullptr ||
               FindBuiltinByName(name, length) != nullptr) {
      answerLength = std::snprintf(answer, sizeof answer, "(native)/%s", name);
    } else if (IsKeyword(name, length)) {
      answerLength = std::snprintf(answer, sizeof answer, "(keyword)/%s", name);
    }
  }
  return ReplaceArgs(ctx, 1, PushByteString(ctx, answerLength, answer));
}

int IskeywordBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (nargin > 1) return kBadArg;
  if (nargin == 1) {
    if (!IsString(ctx, 0)) return kWrongTypeBuiltin;
    char text[32];
    int length = 0;
    // A text that is not plain bytes or cannot be copied into the buffer is simply not a keyword:
    // the answer is false without an error.
    const bool keyword = ReadShortText(ctx, 0, text, sizeof text, &length) &&
                         IsKeyword(text, length);
    return ReplaceArgs(ctx, 1, PushLogicalScalar(ctx, keyword));
  }
  const StackMark mark(ctx);
  int count = 0;
  // GetKeyword starts at null and then takes the previous keyword to find the next one. The count
  // rises only after a successful push, so it matches what MakeList gathers.
  for (const char* k = GetKeyword(nullptr); k != nullptr; k = GetKeyword(k), ++count) {
    if (const int status = PushByteString(ctx, static_cast<int>(std::strlen(k)), k))
      return mark.Restore(ctx, status);
  }
  if (const int status = MakeList(ctx, count, false, nullptr, 0)) return mark.Restore(ctx, status);
  return kOk;
}

}  // namespace oxe
