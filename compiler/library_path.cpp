/*
 * Turns a name and suffix into candidate file names and offers them one by one to an open callback
 * until one is accepted. The name-taking entry points check the name first, then go through
 * SearchLibraryPath, which builds each candidate in a bounded buffer and hands it to TryCandidate.
 * The path text, the separator and the last found candidate are file-wide state that the setters
 * and FindFileOnPath change without a lock, so set-up has to come before lookups.
 */
#include "compiler/library_path.h"

#include <cstring>

#include "engine/status.h"
#include "base/char_class.h"

namespace oxe {
namespace {

char libraryPath[kLibraryPathCapacity + 1] = ";";
char pathSeparator = '/';
// Overwritten by each FindFileOnPath search, even one that fails, so a returned pointer keeps its
// text only until the next call.
char foundCandidate[kCandidateBytes];


bool IsIdentifier(const char* name) {
  if (name == nullptr || !(IsAsciiLetter(name[0]) || name[0] == '_')) return false;
  int n = 0;
  // The length test runs only on a character that is not the NUL, so 32 characters pass and a 33rd
  // fails. Separators, dots and '%' fail too, which keeps a name from adding directories of its
  // own.
  for (; name[n] != '\0'; ++n)
    if (!(IsAsciiLetter(name[n]) || IsDecimalDigit(name[n]) || name[n] == '_') || n >= 32) return false;
  return true;
}

// Builds candidates into a bounded buffer; one that outgrows the longest
// candidate is marked and passed over rather than cut to another name.
struct Candidate {
  char* text;
  int length = 0;
  bool tooLong = false;

  void Add(char c) {
    // Stopping at 254 leaves room in the 256-byte buffer for the NUL that TryCandidate writes at
    // text[length].
    if (length >= kLongestCandidate) {
      tooLong = true;
      return;
    }
    text[length++] = c;
  }
  void Add(const char* s) {
    if (s != nullptr)
      for (; *s != '\0'; ++s) Add(*s);
  }
  void AddSuffix(const char* suffix) {
    if (suffix == nullptr || suffix[0] == '\0') return;
    Add('.');
    Add(suffix);
  }
  // A directory entry: directory, separator, name, suffix.
  void AddInDirectory(const char* directory, int directoryLength, const char* name,
                      const char* suffix) {
    for (int i = 0; i < directoryLength; ++i) Add(directory[i]);
    // A directory that already ends in the separator gets no second one, and an empty directory
    // gets none, so the name stays relative.
    if (directoryLength > 0 && directory[directoryLength - 1] != pathSeparator) Add(pathSeparator);
    Add(name);
    AddSuffix(suffix);
  }
};

// Expands one path entry into the candidate.
void ExpandEntry(Candidate* c, const char* entry, int entryLength, const char* name,
                 const char* suffix) {
  // Records whether the entry placed the name or suffix itself. With name "foo" and suffix "m",
  // "lib/%b/%f" gives "lib/foo/foo.m", while plain "lib" falls through to the directory form
  // "lib/foo.m".
  bool placeholder = false;
  for (int i = 0; i < entryLength; ++i) {
    if (entry[i] == '%' && i + 1 < entryLength) {
      const char kind = entry[i + 1];
      if (kind == 'f' || kind == 's' || kind == 'b' || kind == '%') {
        ++i;
        // "%%" leaves placeholder unset, so "a%%b" is still a directory and expands to
        // "a%b/foo.m".
        if (kind == '%') {
          c->Add('%');
          continue;
        }
        placeholder = true;
        if (kind == 'f' || kind == 'b') c->Add(name);
        if (kind == 'f' || kind == 's') c->AddSuffix(suffix);
        continue;
      }
    }
    // Also reached by a '%' that ends the entry or precedes another letter; it is copied as it
    // stands.
    c->Add(entry[i]);
  }
  if (!placeholder) {
    if (c->length > 0 && c->text[c->length - 1] != pathSeparator) c->Add(pathSeparator);
    c->Add(name);
    c->AddSuffix(suffix);
  }
}

// 0 opened, 3 too large (stop), anything else: try the next candidate.
int TryCandidate(Candidate* c, OpenLibraryFileFn open, char* buffer, int bufferSize, int* length,
                 uint8_t* schemeFlag) {
  c->text[c->length] = '\0';
  if (c->tooLong) return kFileNotFound;
  const uint8_t scheme = HasSchemePrefix(c->text) ? 1 : 0;
  int read = 0;
  const int status = open(c->text, scheme, buffer, bufferSize, &read);
  if (status == kOk) {
    if (length) *length = read;
    if (schemeFlag) *schemeFlag = scheme;
  }
  return status;
}

}  // namespace

bool HasSchemePrefix(const char* candidate) {
  int letters = 0;
  while (IsAsciiLetter(candidate[letters])) ++letters;
  // Two letters are the minimum so that a drive such as "C:" counts as a plain path, while "http:"
  // counts as a scheme.
  return letters >= 2 && candidate[letters] == ':';
}

int SearchLibraryPath(const char* name, const char* suffix, const char* reference,
                      char* candidateBuffer, OpenLibraryFileFn open, char* buffer,
                      int bufferSize, int* length, uint8_t* schemeFlag) {
  if (open == nullptr || name == nullptr) return kFileNotFound;
  char local[kCandidateBytes];
  Candidate c{candidateBuffer != nullptr ? candidateBuffer : local};
  if (reference != nullptr) {
    const char* last = std::strrchr(reference, pathSeparator);
    // The length excludes the separator, which AddInDirectory puts back: "lib/a.m" gives 3, hence
    // "lib/foo.m". With no separator in the reference, the bare name is tried.
    const int directoryLength = last != nullptr && last > reference ? int(last - reference) : 0;
    c.AddInDirectory(reference, directoryLength, name, suffix);
    const int status = TryCandidate(&c, open, buffer, bufferSize, length, schemeFlag);
    // Overflow ends the search as success does; going on could pick a different file from a later
    // entry instead of letting the host retry with a larger buffer.
    if (status == kOk || status == kDataOverflow) return status;
  }
  const char* entry = libraryPath;
  for (;;) {
    const char* end = std::strchr(entry, ';');
    const int entryLength = end != nullptr ? int(end - entry) : int(std::strlen(entry));
    // Both fields must be reset for each entry, or one overlong candidate would make all later
    // ones be skipped.
    c.length = 0;
    c.tooLong = false;
    ExpandEntry(&c, entry, entryLength, name, suffix);
    const int status = TryCandidate(&c, open, buffer, bufferSize, length, schemeFlag);
    if (status == kOk || status == kDataOverflow) return status;
    if (end == nullptr) return kFileNotFound;
    entry = end + 1;
  }
}

int ReadLibraryFromPath(InterpContext*, const char* name, const char* suffix,
                        const char* reference, char* buffer, int bufferSize, int* length,
                        int* firstLine, int* sandboxed, intptr_t cookie) {
  if (length) *length = 0;
  if (firstLine) *firstLine = 1;
  // Names come from program text: nothing but an identifier names a file.
  if (!IsIdentifier(name)) return kFileNotFound;
  uint8_t scheme = 0;
  // The cookie carries the callback as an integer and must have been made from an
  // OpenLibraryFileFn; zero becomes a null callback, which SearchLibraryPath answers with
  // kFileNotFound.
  const int status =
      SearchLibraryPath(name, suffix, reference, nullptr, reinterpret_cast<OpenLibraryFileFn>(cookie),
                        buffer, bufferSize, length, &scheme);
  if (status == kOk && sandboxed) *sandboxed = scheme;
  return status;
}

void ReadFunctionFromPath(InterpContext*, const char* name, char* buffer, int bufferSize,
                          int* length, int* firstLine, int* sandboxed, OpenLibraryFileFn open) {
  *length = 0;
  if (!IsIdentifier(name)) return;
  uint8_t scheme = 0;
  // Not found and too large look the same to the caller here: both leave a length of 0, with
  // firstLine and sandboxed untouched.
  if (SearchLibraryPath(name, "m", nullptr, nullptr, open, buffer, bufferSize, length, &scheme) !=
      kOk) {
    *length = 0;
    return;
  }
  if (firstLine) *firstLine = 1;
  if (sandboxed) *sandboxed = scheme;
}

const char* FindFileOnPath(InterpContext*, const char* name, const char* suffix,
                           OpenLibraryFileFn open) {
  if (!IsIdentifier(name)) return nullptr;
  // The null buffer asks the callback only whether the file can be opened.
  if (SearchLibraryPath(name, suffix, nullptr, foundCandidate, open, nullptr, 0, nullptr,
                        nullptr) != kOk)
    return nullptr;
  return foundCandidate;
}

void SetPathSeparator(char separator) { pathSeparator = separator; }

int SetLibraryPath(const char* text, int length) {
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // Longer text is cut at 1023 characters, possibly inside an entry; the smaller return value
  // tells the caller.
  if (length > kLibraryPathCapacity) length = kLibraryPathCapacity;
  std::memcpy(libraryPath, text, length);
  libraryPath[length] = '\0';
  return length;
}

void AppendLibraryPath(const char* text, int length) {
  if (length < 0) length = static_cast<int>(std::strlen(text));
  int end = static_cast<int>(std::strlen(libraryPath));
  // A full path is left unchanged, since the ';' needs a free character too.
  if (end >= kLibraryPathCapacity) return;
  libraryPath[end++] = ';';
  for (int i = 0; i < length && end < kLibraryPathCapacity; ++i) libraryPath[end++] = text[i];
  libraryPath[end] = '\0';
}

int GetLibraryPath(char* buffer, int size) {
  int n = static_cast<int>(std::strlen(libraryPath));
  if (n > size) n = size;
  if (n > 0) std::memcpy(buffer, libraryPath, n);
  return n;
}

}  // namespace oxe
