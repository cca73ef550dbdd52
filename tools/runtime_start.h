// What the headless runtime and the packager share, so that a packed
// application finds the same tables in the runtime that it was saved with:
// reading the application's file, and the table that serves the VZ file a
// data file names.
#pragma once

#include <cstdint>
#include <string>

namespace oxe {

class EngineHost;
class PictureView;
struct FrameworkContext;

// The descriptor that the runtime's saves write to: its bytes collect here
// and reach the file only when the whole save succeeded. Moving back to an
// earlier position takes back what was written after it (a repeated
// handler). Its descriptor is taken when the tables are registered.
struct SaveSink {
  int fd = -1;
  std::string bytes;
};
SaveSink& RuntimeSaveSink();

// The whole file, at most 64 MiB; false when it is no regular file (a pipe
// or a device is never opened for long), cannot be read or is longer.
bool ReadApplicationFile(const char* path, std::string* text);
// The path's directory with its trailing '/', or "" for a bare name.
std::string DirectoryOf(const char* path);
// Attaches the extension loader and registers the runtime's own "+readfn"
// (NAME.vz beside a data file that names it), the save descriptor's
// "+write", "+iocontrol" and "+iocbuffering", and the function files
// (NAME.oxe in the current directory, then the program's), after the
// host's start-up; its status.
int RegisterRuntimeTables(EngineHost& host);
// The extension request of a VZ file that is loaded from text: the
// libraries of that name in "VZRuntimeExt" beside the executable, loaded
// and registered; 600 when there is none or one is refused.
int LoadRequestedExtension(FrameworkContext* ctx, const char* name, int32_t length, void* user);
// What the window's first paint does, before the start so that the redraw
// the start ends with is that paint's: the view at the size the
// application asks for, else the picture's, held to kLargestPictureSide.
void SizeFirstView(EngineHost& host, PictureView& picture, int32_t id);

}  // namespace oxe
