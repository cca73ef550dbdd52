// The instance's title, version and help as the host shows them.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// which: 't' title, 'v' version, 'h' help. Conversion 'n' gives the text as
// stored; the markup conversions (RTF 'r', HTML 'h', plain text otherwise)
// keep the raw text while no markup engine is linked. The text lies in the
// interpreter's free space until its next operation; 10041 for an empty
// text, 10042 for an unknown instance.
int GetInstanceText(FrameworkContext* ctx, int32_t id, char conversion, double fontSize, const char** text,
                    int32_t* length, char which);
int GetInstanceTitle(FrameworkContext* ctx, int32_t id, const char** text, int32_t* length);
int GetInstanceVersion(FrameworkContext* ctx, int32_t id, char conversion, double fontSize, const char** text,
                       int32_t* length);
int GetInstanceHelp(FrameworkContext* ctx, int32_t id, char conversion, double fontSize, const char** text,
                    int32_t* length);
int SetInstanceTitle(FrameworkContext* ctx, int32_t id, const char* text, int32_t length);
int SetInstanceVersion(FrameworkContext* ctx, int32_t id, const char* text, int32_t length);
int SetInstanceHelp(FrameworkContext* ctx, int32_t id, const char* text, int32_t length);

}  // namespace oxe
