/*
 * Registers the .vz and .vzd file types with a freedesktop desktop, through a desktop entry, a
 * MIME package and an icon in the data folder and a default-application line in mimeapps.list. The
 * texts are built from the FileType and the executable's path alone, so the same builders serve to
 * write the files and later to check them by comparison. Writes go through WriteIfChanged, whose
 * count of changed files decides whether the desktop's database tools are run. One entry point
 * fills in types that have no trace yet, the other rewrites both.
 */
#include "shell/file_registration.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace oxe {
namespace {

// The first field names the desktop entry and the MIME package file. The last is the MIME type
// with '/' turned into '-', and it names the icon file.
const FileType kVzFile = {"Vizimath.VZFile", "Vizimath VZ File", ".vz", "application/x-vizimath",
                          "application-x-vizimath"};
// Data files get a content type of their own, so that a desktop never
// takes a data file for an application.
const FileType kVzdFile = {"Vizimath.VZDFile", "Vizimath VZD File", ".vzd", "application/x-vizimath-vzd",
                           "application-x-vizimath-vzd"};

constexpr char kDefaultsSection[] = "[Default Applications]";

std::string DesktopEntryPath(const RegistrationPlace& place, const FileType& type) {
  return place.dataHome + "/applications/" + type.desktopId + ".desktop";
}
std::string MimePackagePath(const RegistrationPlace& place, const FileType& type) {
  return place.dataHome + "/mime/packages/" + type.desktopId + ".xml";
}
// The file name must equal the icon name written in the desktop entry and the MIME package, or the
// desktop finds no icon.
std::string IconPath(const RegistrationPlace& place, const FileType& type) {
  return place.dataHome + "/icons/hicolor/scalable/mimetypes/" + type.icon + ".svg";
}
std::string MimeAppsPath(const RegistrationPlace& place) { return place.configHome + "/mimeapps.list"; }

// A page with a folded corner and the type's letters.
std::string IconText(const FileType& type) {
  const char* letters = std::strcmp(type.extension, ".vzd") == 0 ? "VZD" : "VZ";
  return std::string(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
             "  <path d=\"M12 4h28l12 12v44H12z\" fill=\"#f4f6fb\" stroke=\"#34507a\" stroke-width=\"2\"/>\n"
             "  <path d=\"M40 4v12h12\" fill=\"none\" stroke=\"#34507a\" stroke-width=\"2\"/>\n"
             "  <text x=\"32\" y=\"46\" font-family=\"sans-serif\" font-size=\"14\" font-weight=\"bold\" "
             "text-anchor=\"middle\" fill=\"#34507a\">") +
         letters + "</text>\n</svg>\n";
}

bool ReadWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  // An empty file sets the fail bit of `bytes`, not of `in`; the result is then an empty text and
  // still true.
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

// A file that cannot be read counts as different, so WriteIfChanged goes on to write it.
bool FileHolds(const std::string& path, const std::string& text) {
  std::string stored;
  return ReadWhole(path, &stored) && stored == text;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Creates the folders of a path's directory, as the user's own.
bool MakeParents(const std::string& path) {
  // The search starts behind the leading '/', and the last component is never created: for
  // "/home/u/.config/mimeapps.list" it tries "/home", "/home/u" and "/home/u/.config". Folders
  // that exist already answer EEXIST.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string dir = path.substr(0, at);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Written through a temporary file and renamed, so that a reader never
// sees half of it; nothing when the file already holds the text.
bool WriteIfChanged(const std::string& path, const std::string& text, int* written) {
  // Unchanged files are a success but are not counted, so registering a second time runs no update
  // tools.
  if (FileHolds(path, text)) return true;
  if (!MakeParents(path)) return false;
  // In the same folder as the target, because rename cannot replace a file across file systems.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // Closed by hand so that a failed flush, such as on a full disk, shows in the stream before
    // the rename replaces the good file.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  if (written != nullptr) ++*written;
  return true;
}

// The executable as one quoted argument of Exec: inside the quotes '"',
// '`', '$' and '\' take a backslash; then the value's own escapes double
// every backslash, and '%' is written twice.
std::string QuotedExecArgument(const std::string& path) {
  // For example, /opt/a$b becomes "/opt/a\$b" in the first pass and "/opt/a\\$b" in the second. A
  // backslash in the path ends up as four, and 50% as 50%%.
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value += "\\\\";
    else if (c == '%') value += "%%";
    else value += c;
  }
  return value;
}

// The mimeapps.list text with the type's default application set in its
// section, every other line kept.
std::string WithDefaultApplication(const std::string& text, const FileType& type) {
  // The '=' belongs to the key: without it the .vz type would also match the lines of
  // application/x-vizimath-vzd, which begins with the same text.
  const std::string key = std::string(type.mimeType) + "=";
  const std::string line = key + type.desktopId + ".desktop";
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  int section = -1;
  // With several such sections the last one is used.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == kDefaultsSection) section = static_cast<int>(i);
  if (section < 0) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.emplace_back(kDefaultsSection);
    lines.push_back(line);
  } else {
    size_t at = size_t(section) + 1;
    bool replaced = false;
    // Runs to the next section header or the end of the file. Repeated lines for the type are all
    // rewritten, so none keeps naming another application.
    for (; at < lines.size() && (lines[at].empty() || lines[at][0] != '['); ++at) {
      if (lines[at].compare(0, key.size(), key) == 0) {
        lines[at] = line;
        replaced = true;
      }
    }
    if (!replaced) {
      // Steps back over the blank lines that close the section, so the new line joins its entries.
      // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, it goes in at
      // 2.
      size_t insert = at;
      while (insert > size_t(section) + 1 && lines[insert - 1].empty()) --insert;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), line);
    }
  }
  std::string out;
  // Each line gets a line end, including a last one that had none.
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

bool DefaultApplicationHere(const RegistrationPlace& place, const FileType& type) {
  std::string text;
  if (!ReadWhole(MimeAppsPath(place), &text)) return false;
  // The type is already set when setting it again would change nothing.
  return WithDefaultApplication(text, type) == text;
}

// A program of the desktop, started without a shell when it is installed.
void RunIfInstalled(const char* program, const std::string& folder) {
  const char* path = std::getenv("PATH");
  bool installed = false;
  for (std::istringstream dirs(path != nullptr ? path : ""); !installed;) {
    std::string dir;
    if (!std::getline(dirs, dir, ':')) break;
    // Empty PATH entries are skipped here, so they do not count as the current folder.
    installed = !dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0;
  }
  if (!installed) return;
  std::string name = program;
  std::string argument = folder;
  // argv takes pointers to writable characters, hence the local copies of both strings.
  char* argv[] = {name.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return;
  int status = 0;
  // Waits for the tool to end and collects it, so no zombie is left; a wait broken by a signal is
  // repeated. The exit status is not used, as the registration files are already in place.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void UpdateDesktopDatabases(const RegistrationPlace& place) {
  if (!place.runUpdateTools) return;
  RunIfInstalled("update-mime-database", place.dataHome + "/mime");
  RunIfInstalled("update-desktop-database", place.dataHome + "/applications");
}

std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // The variables must hold absolute paths; anything else counts as unset.
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + fallback;
}

}  // namespace

const FileType& VzFileType() { return kVzFile; }
const FileType& VzdFileType() { return kVzdFile; }

RegistrationPlace CurrentRegistrationPlace() {
  RegistrationPlace place;
  place.dataHome = XdgFolder("XDG_DATA_HOME", "/.local/share");
  place.configHome = XdgFolder("XDG_CONFIG_HOME", "/.config");
  char resolved[PATH_MAX];
  // On failure the executable stays empty, which RegisterFileType refuses.
  if (::realpath("/proc/self/exe", resolved) != nullptr) place.executable = resolved;
  return place;
}

std::string DesktopEntryText(const FileType& type, const std::string& executable) {
  // The %f, replaced by the opened file's path, is added after the quoting, which would double its
  // '%'. NoDisplay keeps the entry out of the menus while it still opens files.
  return std::string("[Desktop Entry]\nType=Application\nName=") + type.description +
         "\nExec=" + QuotedExecArgument(executable) + " %f\nMimeType=" + type.mimeType + ";\nIcon=" + type.icon +
         "\nNoDisplay=true\n";
}

std::string MimePackageText(const FileType& type) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         type.mimeType + "\">\n    <comment>" + type.description + "</comment>\n    <icon name=\"" + type.icon +
         "\"/>\n    <glob pattern=\"*" + type.extension + "\"/>\n  </mime-type>\n</mime-info>\n";
}

bool RegisterFileType(const RegistrationPlace& place, const FileType& type, int* written) {
  // A desktop entry holds one line per key: a path with a line end in it
  // cannot be written there at all.
  if (place.executable.empty() || place.executable.find_first_of("\r\n") != std::string::npos) return false;
  std::string apps;
  // The result is ignored because a missing mimeapps.list is normal: the text stays empty and the
  // new file gets just the section and its line.
  ReadWhole(MimeAppsPath(place), &apps);
  // Stops at the first failure, and what was written before it stays. mimeapps.list comes last, so
  // it never names a desktop entry that failed to be written.
  return WriteIfChanged(DesktopEntryPath(place, type), DesktopEntryText(type, place.executable), written) &&
         WriteIfChanged(MimePackagePath(place, type), MimePackageText(type), written) &&
         WriteIfChanged(IconPath(place, type), IconText(type), written) &&
         WriteIfChanged(MimeAppsPath(place), WithDefaultApplication(apps, type), written);
}

bool IsFileTypeRegistered(const RegistrationPlace& place, const FileType& type) {
  // Either file is enough, whatever executable it names, so RegisterMissingFileTypes does not take
  // a type away from another installation.
  return Exists(DesktopEntryPath(place, type)) || Exists(MimePackagePath(place, type));
}

bool IsFileTypeRegisteredHere(const RegistrationPlace& place, const FileType& type) {
  // Whole contents are compared, so an entry naming another path for the executable answers false.
  return FileHolds(DesktopEntryPath(place, type), DesktopEntryText(type, place.executable)) &&
         FileHolds(MimePackagePath(place, type), MimePackageText(type)) &&
         FileHolds(IconPath(place, type), IconText(type)) && DefaultApplicationHere(place, type);
}

int RegisterMissingFileTypes(const RegistrationPlace& place) {
  int written = 0;
  for (const FileType* type : {&kVzFile, &kVzdFile})
    if (!IsFileTypeRegistered(place, *type)) RegisterFileType(place, *type, &written);
  if (written > 0) UpdateDesktopDatabases(place);
  return written;
}

bool RegisterFileTypesAgain(const RegistrationPlace& place) {
  int written = 0;
  // Two separate statements, so that a failure with .vz does not keep .vzd from being registered.
  const bool vz = RegisterFileType(place, kVzFile, &written);
  const bool vzd = RegisterFileType(place, kVzdFile, &written);
  if (written > 0) UpdateDesktopDatabases(place);
  return vz && vzd;
}

bool AreFileTypesRegisteredHere(const RegistrationPlace& place) {
  return IsFileTypeRegisteredHere(place, kVzFile);
}

}  // namespace oxe
