// The standard variables as handler code reads and sets them: builtins of
// the main table, computed when called from the event the handler runner
// published, the instance's stored variables and its record. Each finds the
// instance through its cookie, the figure-call record; without an instance
// the getters give neutral values ([], an empty text, false, 0).
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct InterpContext;

// Pushes the value of event variable 2 to 32 for the current event; any
// other ID pushes []. previousRow reads `_param` from the row before the
// current one.
int GetStandardVariable(FrameworkContext* ctx, int32_t instance, int32_t variable, bool previousRow);

// Shows the text up to its first CR or LF through the host's message
// callback (the text must be writable: the line is ended in place) and
// notes that the instance showed a message.
void ShowInstanceMessage(FrameworkContext* ctx, int32_t instance, char* text, int length);

// `_v`, `_id` ... `_param`: GetStandardVariable with the variable's ID.
template <int32_t Variable>
int EventVariableBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);

int FirstrunBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);
int EventNameBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);  // _event
int KeyBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);        // _key
int DescriptorBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie); // _fd
int FigureWidthBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);
int FigureHeightBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);
int ExchangeDataBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);      // _xdata
int ExchangeDataTypeBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);  // _xdatatype
int CursorBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);    // _cursor
int MessageBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);   // _msg
int IdleTimeBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);  // _idletime
int IdlePropBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);  // _idleprop
int AutoBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t cookie);      // _auto

}  // namespace oxe
