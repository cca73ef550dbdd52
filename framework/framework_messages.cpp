/*
 * Turns status codes into error texts for the framework. A failing operation may first leave a
 * detail in the context, stored with the status it belongs to. GetFrameworkErrorText later joins
 * that detail to the message from kMessages and adds the line of the error, while the engine's own
 * codes are looked up in the engine. The detail lives in the context, but the finished text sits
 * in one static buffer shared by all contexts, so a caller has to use or copy it before asking for
 * another.
 */
#include "framework/framework_hooks.h"

#include <cstdio>
#include <cstring>

#include "engine/errors/errors.h"
#include "engine/errors/messages.h"
#include "framework/framework_context.h"

namespace oxe {
namespace {

// The codes run without a gap from 10000 to 10062. Lookups get the table without a length, so the
// record of code 0 has to stay last.
const ErrMsgRecord kMessages[] = {
    {10000, "VZ:exhaustedRsrc", "Exhausted resources"},
    {10001, "VZ:plotOverflow", "Plot memory overflow"},
    {10002, "VZ:tooSmallNameBuf", "Too small name buffer"},
    {10003, "VZ:noMoreNameSlot", "No more name slot"},
    {10004, "VZ:notEnoughMemForVZ", "Too small VZ buffer"},
    {10005, "VZ:tooSmallUndoBuf", "Too small Undo buffer"},
    {10006, "VZ:notEnoughMemForVZFile", "Not enough memory for decoding VZ file"},
    {10007, "VZ:circularMakeDep", "Circular make dependence"},
    {10008, "VZ:tooManyVarInUndoBuf", "Too many variables for the Undo buffer"},
    {10009, "VZ:varTooLargeForUndo", "Variable too large for the Undo buffer"},
    {10010, "VZ:varNotFound", "Variable not found"},
    {10011, "VZ:varDuplicate", "Variable already exists"},
    {10012, "VZ:unexpectedStdVar", "Standard variable unexpected here"},
    {10013, "VZ:syntaxError", "Syntax error in VZ file"},
    {10014, "VZ:unknownKeyword", "Unknown VZ file keyword"},
    {10015, "VZ:unknownUIOption", "Unknown userinterface option"},
    {10016, "VZ:unexpectedChar", "Unexpected character in VZ file"},
    {10017, "VZ:emptyString", "Invalid empty string"},
    {10018, "VZ:blockExpected", "Block of text expected"},
    {10019, "VZ:unterminatedBlock", "Unterminated block of text"},
    {10020, "VZ:stringExpected", "String expected"},
    {10021, "VZ:charExpected", "Character expected"},
    {10022, "VZ:unterminatedString", "Unterminated string"},
    {10023, "VZ:badVarDecl", "Bad variable declaration"},
    {10024, "VZ:badDef", "Bad definition"},
    {10025, "VZ:badFunDef", "Bad function declaration"},
    {10026, "VZ:missingFunDecl", "Missing function declaration"},
    {10027, "VZ:badUse", "Bad \"use\" statement"},
    {10028, "VZ:unterminatedOutArgs", "Unterminated list of output arguments"},
    {10029, "VZ:unterminatedInArgs", "Unterminated list of input arguments"},
    {10030, "VZ:unexpectedCharOutArgs", "Unexpected character in list of output arguments"},
    {10031, "VZ:unbalancedParOutArgs", "Unbalanced parenthesis in list of output arguments"},
    {10032, "VZ:unexpectedCharInArgs", "Unexpected character in list of input arguments"},
    {10033, "VZ:missingEqualInFunDecl", "Missing '=' after list of output arguments"},
    {10034, "VZ:badFunName", "Bad function name in function declaration"},
    {10035, "VZ:varNameAsFunName", "Variable name used as function name"},
    {10036, "VZ:unexpectedCharAfterFunDecl", "Unexpected character after function declaration"},
    {10037, "VZ:missingListOfVar", "Missing list of variables"},
    {10038, "VZ:unterminatedListOfVar", "Unterminated list of variables"},
    {10039, "VZ:unexpectedCharInListOfVar", "Unexpected character in list of variables"},
    {10040, "VZ:badFunBlock", "Bad block of source code"},
    {10041, "VZ:undefElement", "Undefined element"},
    {10042, "VZ:nonexistentInstance", "Nonexistent instance"},
    {10043, "VZ:createFigureUnsupported", "Creating new figure not supported"},
    {10044, "VZ:cannotCreateFigure", "Cannot create new figure"},
    {10045, "VZ:invalidFigureId", "Invalid figure ID"},
    {10046, "VZ:nonexistentUndoSet", "Nonexistent set of variables in the Undo buffer"},
    {10047, "VZ:invalidMultipleDecl", "Invalid multiple declaration"},
    {10048, "VZ:invalidDeclHere", "Declaration invalid here"},
    {10049, "VZ:menuendMismatch", "\"endmenu\" not matching \"beginmenu\""},
    {10050, "VZ:submenuendMismatch", "\"endsubmenu\" not matching \"beginsubmenu\""},
    {10051, "VZ:nestedMenu", "Nested menus"},
    {10052, "VZ:nestedSubmenu", "Nested submenus"},
    {10053, "VZ:missingEndmenu", "Missing \"endmenu\""},
    {10054, "VZ:missingEndsubmenu", "Missing \"endsubmenu\""},
    {10055, "VZ:menuOutsideBeginmenu", "\"menu\" outside \"beginmenu\"/\"endmenu\""},
    {10056, "VZ:extAfterFunctions", "\"extension\" after \"function\""},
    {10057, "VZ:notVZD", "Not an VZ data file"},
    {10058, "VZ:cannotOpenLib", "Library file cannot be opened in place of VZ file"},
    {10059, "VZ:VZSrcNotAvailable", "VZ file source code not available"},
    {10060, "VZ:cannotUndo", "Cannot undo"},
    {10061, "VZ:cannotRedo", "Cannot redo"},
    {10062, "VZ:initInstanceFailed", "Instance initialization failed"},
    {0, nullptr, nullptr},
};
// 63 messages and the end record make 64 entries; a new message goes before the end record and
// raises kFrameworkMessageCount with it.
static_assert(sizeof kMessages / sizeof kMessages[0] == kFrameworkMessageCount + 1);

// One buffer for every caller: the text stays valid until the next call.
char gErrorText[512];

}  // namespace

// Builds a detail such as " 'foo' in 'bar'", which turns "Variable not found" into "Variable not
// found 'foo' in 'bar'". A negative length means that name is null-terminated.
void NameFrameworkFailure(FrameworkContext* ctx, int status, const char* name, int32_t length, const char* where) {
  if (ctx == nullptr) return;
  if (name == nullptr) name = "";
  if (length < 0) length = static_cast<int32_t>(std::strlen(name));
  // The precision bounds the read, so a name given with its length can point into the middle of a
  // longer text.
  const int written = std::snprintf(ctx->failureDetail, sizeof ctx->failureDetail, " '%.*s'",
                                    static_cast<int>(length), name);
  // snprintf returns the length the full text would have had; a value at or past the buffer's size
  // means the name was cut, and no room is left for the place.
  if (where != nullptr && written > 0 && written < static_cast<int>(sizeof ctx->failureDetail))
    std::snprintf(ctx->failureDetail + written, sizeof ctx->failureDetail - size_t(written), " in '%s'", where);
  // The status is the key: the detail shows up only in the text of this same status.
  ctx->detailedStatus = status;
}

// Overwrites any earlier detail, as there is one per context. The reason goes straight to %s and
// must not be null.
void ExplainFrameworkFailure(FrameworkContext* ctx, int status, const char* reason) {
  if (ctx == nullptr) return;
  std::snprintf(ctx->failureDetail, sizeof ctx->failureDetail, ": %s", reason);
  ctx->detailedStatus = status;
}

// Clearing the status is enough: the old characters stay in failureDetail but no longer match a
// status.
void ForgetFrameworkFailureDetail(FrameworkContext* ctx) {
  if (ctx != nullptr) ctx->detailedStatus = 0;
}

const ErrMsgRecord* FrameworkMessageTable() { return kMessages; }

const char* GetFrameworkErrorText(FrameworkContext* ctx, int status) {
  // A detail left by another failure is ignored, and status 0 never takes one, since 0 also stands
  // for "no detail".
  const char* detail = ctx != nullptr && ctx->detailedStatus == status && status != 0 ? ctx->failureDetail : "";
  if (status == 600) {
    std::snprintf(gErrorText, sizeof gErrorText, "Initialization error%s", detail);
  } else if (status >= 10000) {
    const char* message = FindErrorCodeInTable(status, kMessages);
    int length = message != nullptr
                     ? std::snprintf(gErrorText, sizeof gErrorText, "%s%s", message, detail)
                     : std::snprintf(gErrorText, sizeof gErrorText, "Error %d%s", status, detail);
    // After a cut, length would point past the buffer; it is brought back to 511, the index of the
    // terminating null, before the line number is appended there.
    if (length >= static_cast<int>(sizeof gErrorText)) length = static_cast<int>(sizeof gErrorText) - 1;
    // Only the returned line is wanted, hence the null buffers of size 0; without a context the
    // line is 0 and the suffix is left out.
    const int line =
        ctx != nullptr ? GetErrorLocation(FrameworkInterp(ctx), nullptr, 0, nullptr, 0) : 0;
    if (line > 0 && length < static_cast<int>(sizeof gErrorText))
      std::snprintf(gErrorText + length, sizeof gErrorText - length, " (line %d)", line);
  } else if (ctx != nullptr) {
    InterpContext* ictx = FrameworkInterp(ctx);
    int length = 0;
    // At most 252 bytes: the last error's own message when the status is
    // its code, else the message tables' text.
    const char* message = nullptr;
    // The limit of 253 counts the terminating null. When no text comes back, the steps below write
    // the buffer anew.
    if (status == LastErrorCode(ictx) &&
        GetErrorText(ictx, status, false, gErrorText, 253, &length) != nullptr)
      return gErrorText;
    // The engine answers a record of code 0 when no table is registered.
    if (status > 0) {
      const ErrMsgRecord* record = FindErrorRecord(ictx, status, false);
      // Comparing the code rejects the engine's code 0 record; status 0 would match it, which is
      // why only positive statuses get here.
      if (record != nullptr && record->code == status) message = record->message;
    }
    // The message passes through "%s" so that a percent sign in it is not taken for a format.
    if (message != nullptr)
      std::snprintf(gErrorText, 253, "%s", message);
    else
      std::snprintf(gErrorText, sizeof gErrorText, "OXE error %d", status);
  } else {
    std::snprintf(gErrorText, sizeof gErrorText, "OXE error %d", status);
  }
  return gErrorText;
}

}  // namespace oxe
