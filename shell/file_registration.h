// The file types of the runtime, made known to the user's desktop: per
// type a desktop entry that opens the file with this executable, a MIME
// package naming the type and its glob, the type's default application in
// mimeapps.list and an icon, all under XDG_DATA_HOME and XDG_CONFIG_HOME
// (~/.local/share and ~/.config when unset). Everything is written for the
// user alone; nothing asks for a shell.
#pragma once

#include <string>

namespace oxe {

struct FileType {
  const char* desktopId;       // also the desktop entry's file name
  const char* description;  // the entry's name and the type's comment
  const char* extension;    // ".vz"
  const char* mimeType;
  const char* icon;         // icon name, after the MIME type's convention
};

// "Vizimath.VZFile" (.vz, application/x-vizimath) and "Vizimath.VZDFile"
// (.vzd, application/x-vizimath-vzd).
const FileType& VzFileType();
const FileType& VzdFileType();

struct RegistrationPlace {
  std::string dataHome;    // applications/, mime/, icons/ below it
  std::string configHome;  // mimeapps.list in it
  std::string executable;  // the canonical path the entries start
  bool runUpdateTools = true;  // update-mime-database, update-desktop-database
};

// The place of the running executable under the user's XDG folders.
RegistrationPlace CurrentRegistrationPlace();

// The files of a type, written where their contents differ; false when a
// write failed or the executable's path cannot stand in a desktop entry (a
// line end in it). *written counts the files written.
bool RegisterFileType(const RegistrationPlace& place, const FileType& type, int* written = nullptr);
// Anything of the type registered (its desktop entry or its MIME package).
bool IsFileTypeRegistered(const RegistrationPlace& place, const FileType& type);
// Every file of the type holds exactly what RegisterFileType would write
// for this executable.
bool IsFileTypeRegisteredHere(const RegistrationPlace& place, const FileType& type);

// Start-up: each type not registered at all is registered, then the
// desktop's databases are updated when anything was written. The number
// of files written.
int RegisterMissingFileTypes(const RegistrationPlace& place);
// The registration command: both types again, unconditionally.
bool RegisterFileTypesAgain(const RegistrationPlace& place);
// Its menu state: registered for this executable (checked, disabled).
bool AreFileTypesRegisteredHere(const RegistrationPlace& place);

// The texts written, for the tests and the checks above.
std::string DesktopEntryText(const FileType& type, const std::string& executable);
std::string MimePackageText(const FileType& type);

}  // namespace oxe
