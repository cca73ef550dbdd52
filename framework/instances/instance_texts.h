// The instance's title, version and help as the host shows them.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// which: 't' title, 'v' version, 'h' help. Conversion 'n' gives the text as
// stored; otherwise the version and help are converted from wiki markup:
// 'r' RTF, 'h' HTML, any other letter plain text (compact text for the
// version), with the line end of the framework's setting. The conversion
// works in the interpreter's free space and grows the block when that is too
// small; when the block cannot grow, or the conversion fails otherwise, the
// text comes back as stored. The title is never converted. The text lies in
// the interpreter's free space until its next operation; 10041 for an empty
// text, 10042 for an unknown instance.
int GetInstanceText(FrameworkContext** holder, int32_t id, char conversion, double fontSize, const char** text,
                    int32_t* length, char which);
int GetInstanceTitle(FrameworkContext* ctx, int32_t id, const char** text, int32_t* length);
int GetInstanceVersion(FrameworkContext** holder, int32_t id, char conversion, double fontSize,
                       const char** text, int32_t* length);
int GetInstanceHelp(FrameworkContext** holder, int32_t id, char conversion, double fontSize, const char** text,
                    int32_t* length);
int SetInstanceTitle(FrameworkContext* ctx, int32_t id, const char* text, int32_t length);
int SetInstanceVersion(FrameworkContext* ctx, int32_t id, const char* text, int32_t length);
int SetInstanceHelp(FrameworkContext* ctx, int32_t id, const char* text, int32_t length);

}  // namespace oxe
