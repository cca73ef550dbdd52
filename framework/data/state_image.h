// State images: the whole framework (interpreter, compiled applications,
// instances, figures and variables) written as a fixed sequence of fields,
// each one call of the host's writer, and read back by one call of its
// reader with the same length, so that the host may encode each field on
// its own. An application is shipped as such an image after the runtime's
// executable.
//
// Fields in order: the header below; the extension list's length L and,
// when L > 0, the list ("name;" per extension); the interpreter's fields
// (engine/images/engine_image.h); plot memory (P bytes from its first slot); the
// instance records in memory order; the application records; the used part
// of the name table; the store's head and used heap; the host text; the
// stream position where the header began (-1 without a position callback).
//
// The image is outside input: restoring checks every count of the header
// before anything changes, and every area it read before a handler runs,
// the compiled code of every handler as an engine image's functions are;
// a refused image leaves a reset framework and interpreter and no table
// that its extension list brought in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/images/engine_image.h"
#include "figures/styles.h"
#include "framework/framework_context.h"
#include "framework/vz/vz_parser.h"

namespace oxe {

struct StateImageHeader {
  int32_t memorySize;         // the largest block the restoring host may use
  int32_t hostTextBytes;      // X
  int32_t plotBytes;          // P
  int32_t instanceCount;      // I
  int32_t recordWords;        // R
  int32_t nameTableBytes;     // 8 + 32 x the name count
  int32_t storeAreaBytes;     // area 4 when saved
  int32_t storeHeadBytes;
  int32_t storeDataCells;
  int32_t storeEntries;
  int32_t currentInstance;
  int32_t nextInstanceId;
  uint8_t defaultSandbox;
  uint8_t reserved49[3];
  int32_t interactionMode;
  FigureStyleTable defaultFigureStyle;
  uint8_t interactiveHighlight;
  uint8_t rectangleShown;
  // The registered tables the compiled code was made against; 0: unknown.
  uint8_t tablesFingerprint[4];
  uint8_t reserved582[2];
};
static_assert(sizeof(StateImageHeader) == 584);
static_assert(offsetof(StateImageHeader, defaultSandbox) == 48);
static_assert(offsetof(StateImageHeader, interactionMode) == 52);
static_assert(offsetof(StateImageHeader, defaultFigureStyle) == 56);
static_assert(offsetof(StateImageHeader, interactiveHighlight) == 576);
static_assert(offsetof(StateImageHeader, tablesFingerprint) == 578);

inline constexpr int32_t kLongestExtensionList = 32000;
// A host text longer than this is no about text.
inline constexpr int32_t kLongestHostText = 1 << 24;

// Without a writer, only the preparation runs (pending functions compiled,
// "beforedump" handlers and their redraws, window sizes asked for, history
// collapsed when asked) and the answer is 0. 303 when a write or the
// position callback fails. The "restore" handlers run after the writes, and
// each instance whose handlers ran is redrawn.
int SaveStateImage(FrameworkContext** holder, int32_t memorySize, const char* hostText, int32_t hostTextLength,
                   bool collapseHistory, ImageWriterFn write, ImageSeekFn position, void* user);

// Where the restored host text goes: a buffer of length + 1 bytes (the
// text and a NUL) that the host owns, or null when it cannot give one.
using HostTextBufferFn = char* (*)(int32_t length, void* user);

struct StateImageSource {
  ImageReaderFn read = nullptr;
  ImageSeekFn seek = nullptr;  // may be null: the block is then not grown for the interpreter
  void* user = nullptr;
  ExtensionRequestFn loadExtension = nullptr;  // once per listed name
  void* loaderData = nullptr;
  HostTextBufferFn hostText = nullptr;  // null: the text is not read
  void* hostTextUser = nullptr;
};

// 0 with *memorySize the image's; 306 when the header or the extension
// list cannot be read; 600 for counts that describe no image of this
// runtime, tables other than the ones the image was made against, a later
// field that cannot be read, areas that do not hold together or handler
// code that could not have been compiled; 12 when
// the image lists extensions and there is no loader; a memory status when
// an area cannot be made large enough. On any refusal nothing of the image
// stays.
int RestoreStateImage(FrameworkContext** holder, const StateImageSource& source, int32_t* memorySize,
                      int32_t* hostTextLength);

}  // namespace oxe
