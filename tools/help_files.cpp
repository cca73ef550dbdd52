#include "tools/help_files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/debugger_builtins.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "shell/host/file_reader.h"
#include "tools/host_files.h"

namespace oxe {
namespace {

constexpr char kHelpSuffix[] = "hlp";
constexpr int kLongestName = 32;
// Where an installed tree keeps them, from the directory of the programs.
constexpr char kInstalledHelp[] = "../share/vizimath/help/";

// Names come from program text (a library's name): only an identifier
// names a file, so that no name reaches outside the help directories.
bool IsPlainName(const char* name) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (name == nullptr || !letter(name[0])) return false;
  for (int n = 0; name[n] != '\0'; ++n)
    if (n >= kLongestName || !(letter(name[n]) || (name[n] >= '0' && name[n] <= '9'))) return false;
  return true;
}

// "+readlib" for NAME.hlp beside the programs, then in the installed help
// directory; anything else is left to the other hooks.
int ReadInstalledHelp(InterpContext*, const char* name, const char* suffix, const char*, char* buffer,
                      int bufferSize, int* length, int* firstLine, int* sandboxed, intptr_t) {
  if (suffix == nullptr || std::strcmp(suffix, kHelpSuffix) != 0 || !IsPlainName(name)) return kFileNotFound;
  const std::string programs = ExecutableDirectory();
  const std::string file = std::string(name) + "." + kHelpSuffix;
  for (const std::string& path : {programs + file, programs + kInstalledHelp + file}) {
    int read = 0;
    const int status = OpenLocalFile(path.c_str(), 0, buffer, bufferSize, &read);
    if (status == kFileNotFound) continue;
    if (status != kOk) return status;  // too large: the runner grows the block and asks again
    if (length) *length = read;
    if (firstLine) *firstLine = 1;
    if (sandboxed) *sandboxed = 0;
    return kOk;
  }
  return kFileNotFound;
}

// Descriptor 4 carries help as markup: lookfor's lines are a link to the
// function's help and its short description. A terminal shows them as the
// name in a column of its own and the description; other markup goes out
// as it is.
constexpr int kMarkupFd = 4;
constexpr char kLinkStart[] = "##[[help:";
constexpr char kLinkEnd[] = "]]## ";
constexpr int kNameColumn = 14;
constexpr uint8_t kLineFeed = 1;  // the "+write" record's end-of-line byte

int WriteMarkupAsText(InterpContext*, int fd, const char* bytes, int length, intptr_t) {
  if (fd != kMarkupFd) return kBadFileId;
  if (length <= 0) return kOk;
  std::string_view text(bytes, static_cast<size_t>(length));
  const size_t bar = text.find('|'), end = text.find(kLinkEnd);
  if (text.starts_with(kLinkStart) && bar != std::string_view::npos && end != std::string_view::npos && bar < end) {
    const std::string_view name = text.substr(bar + 1, end - bar - 1);
    std::fprintf(stdout, "%-*.*s ", kNameColumn - 1, static_cast<int>(name.size()), name.data());
    text.remove_prefix(end + std::strlen(kLinkEnd));
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kOk;
}

const ExtFunctionRecord kHelpFiles[] = {
    {AsExtFn(&ReadInstalledHelp), 0, 0, "+readlib", 0, 0, 0, 0},
    {AsExtFn(&WriteMarkupAsText), 0, 0, "+write", kLineFeed, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

const ExtFunctionRecord kHelpBuiltins[] = {
    {&HelpBuiltin, 0, 0, "help", 0, kAnyCountNamed, 0, 1},
    {&LookforBuiltin, 0, 0, "lookfor", 0, kAnyCountNamed, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

}  // namespace

const ExtFunctionRecord* HelpFileTable() { return kHelpFiles; }
const ExtFunctionRecord* HelpBuiltinTable() { return kHelpBuiltins; }

}  // namespace oxe
