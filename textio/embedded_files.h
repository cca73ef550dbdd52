// Files embedded in the application: read-only data files that travel among
// the application's records, one record of kind 48 each (a name and the
// bytes). efopen opens one by name and answers a descriptor; four hooks then
// serve that descriptor, so that fgetl, fscanf, fread, fseek, ftell, feof
// and fclose work on it as on an ordinary file. Nothing is ever written.
//
// A file is read either as text (CR and CR LF read as LF, also when the pair
// is split between two reads) or as base64 text decoded on the fly. Up to 32
// files are open at once; slot k is descriptor E + k, E being the first
// number of a block of 1024 reserved on the first efopen. The table of open
// files is process-wide.
//
// The records belong to the application framework and lie in its memory,
// which moves when it grows: a slot keeps the instance that opened the file
// and the place of its record relative to that instance's header record,
// and every read finds the bytes afresh through the header and checks that
// the record is still the one that was opened.
#pragma once

#include <cstdint>

#include "textio/record_status.h"

namespace oxe {

struct InterpContext;

// Record kinds and answers of the framework's record services.
inline constexpr int32_t kInstanceHeaderRecordKind = 1;
inline constexpr int32_t kEmbeddedFileRecordKind = 48;

// What the library needs of the framework: its application records, a
// stream of 32-bit words, each record starting with its kind and its size in
// words (the two words included).
struct AppRecordServices {
  // The word index of the header record (kind 1) of the instance; 10042
  // when no instance has that ID.
  int (*findInstanceHeaderRecord)(void* framework, int32_t instance, int32_t* index);
  // Steps *index (-1: from the instance's header) to the instance's next
  // active record of `kind`; 10041 after the last, 10042 for an unknown
  // instance.
  int (*nextAppRecordOfKind)(void* framework, int32_t instance, int32_t* index, int32_t kind);
  // Where the records lie now and how many words they hold. The address is
  // good until the framework's memory next changes.
  const int32_t* (*appRecordWords)(void* framework, int32_t* count);
};

// The framework's current-call record, which its library records receive as
// their cookie (selector word 0): its services, itself and the instance that
// is current.
struct FrameworkCall {
  const AppRecordServices* services;
  void* framework;
  int32_t instance;
};

// efopen(name [, encoding]): encoding "text" (the default) or "base64";
// answers the descriptor. 108 for another encoding, 400 "Bad context" when
// the current instance has no header record, 300 when no file has the name
// (the UTF-8 bytes of the string, compared exactly), 305 when 32 files are
// open.
int EfopenBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

// The hooks, with the signatures of engine/descriptors/fd.h; a descriptor outside the
// library's block, and a free slot, is passed on with 302.
// "+write": 303 for every descriptor of the block, open or not.
int EmbeddedFileWriteHook(InterpContext* ctx, int fd, const char* bytes, int length,
                          intptr_t cookie);
// "+read": 306 at the end; 10042 when the opening instance is gone, 303 when
// its record no longer holds the file.
int EmbeddedFileReadHook(InterpContext* ctx, int fd, char* buffer, int capacity, int* count,
                         intptr_t cookie);
// "+fclose": frees the slot; descriptor -1 frees all of them.
int EmbeddedFileCloseHook(InterpContext* ctx, int fd, intptr_t cookie);
// "+iocontrol": end test, seeks, tell and flush. A base64 file seeks by
// decoding from its start (forward only from the current place) and answers
// 306 when the data ends first; codes 6 and 7 and those above 8 answer 12
// for it. Code 8 (bytes available) answers 1000 for both kinds.
int EmbeddedFileIoControlHook(InterpContext* ctx, int fd, int code, int32_t* value,
                              intptr_t cookie);

// Frees all 32 slots (the framework's initialisation).
void ClearEmbeddedFileTable();
// The same, and forgets the descriptor block, as at the start of a process.
void ResetEmbeddedFiles();

}  // namespace oxe
