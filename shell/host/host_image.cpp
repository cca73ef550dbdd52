// The host's side of state images: restoring the application shipped in an
// image, the extensions its list names, and the texts kept from it.
#include <algorithm>
#include <string>

#include "engine/status.h"
#include "framework/data/state_image.h"
#include "framework/framework_hooks.h"
#include "framework/host_interface.h"
#include "framework/instances/instance_records.h"
#include "framework/instances/instance_texts.h"
#include "shell/host/engine_host.h"
#include "shell/host/file_reader.h"

namespace oxe {
namespace {

constexpr int kExtensionLoaderVersion = 97;

char* HostTextBuffer(int32_t length, void* text) {
  auto* about = static_cast<std::string*>(text);
  about->assign(size_t(length) + 1, '\0');
  return about->data();
}

// What the loader reported of the libraries that carry the name.
struct ListedLibraries {
  int loaded = 0;
  int refused = 0;
};

void CountListedLibrary(const char*, int status, void* data) {
  auto* libraries = static_cast<ListedLibraries*>(data);
  ++(status == 0 ? libraries->loaded : libraries->refused);
}

}  // namespace

int EngineHost::LoadListedExtension(FrameworkContext* ctx, const char* name, int32_t length, void* host) {
  if (auto* self = static_cast<EngineHost*>(host)) self->listedExtensions_.emplace_back(name, size_t(length));
  // The platform's library loader takes the files of this name from the
  // folder beside the executable and registers their tables.
  const std::string folder = ExecutableDirectory() + "VZRuntimeExt";
  ListedLibraries libraries;
  const int status = LoadExtensions(ctx, kExtensionLoaderVersion, folder.c_str(), nullptr, name, length,
                                    &CountListedLibrary, &libraries);
  // Code compiled against the name calls its records by position: without
  // all of them it would call others.
  if (status != 0 || libraries.loaded == 0 || libraries.refused > 0) {
    NameFrameworkFailure(ctx, kInit, name, length, folder.c_str());
    return kInit;
  }
  return 0;
}

int EngineHost::RestoreImage(ImageReaderFn read, ImageSeekFn seek, void* stream) {
  if (!HasFramework()) return initStatus();
  listedExtensions_.clear();
  std::string about;
  StateImageSource source;
  source.read = read;
  source.seek = seek;
  source.user = stream;
  source.loadExtension = &EngineHost::LoadListedExtension;
  source.loaderData = this;
  source.hostText = &HostTextBuffer;
  source.hostTextUser = &about;
  int32_t memorySize = 0;
  int32_t aboutLength = 0;
  const int status = RestoreStateImage(handle(), source, &memorySize, &aboutLength);
  if (status != 0) return status;
  setMemMax(std::min<int64_t>(memMax(), memorySize));
  about.resize(size_t(aboutLength));
  aboutText_ = about;
  BuildApplicationText();
  return 0;
}

void EngineHost::BuildApplicationText() {
  // Line ends follow the platform's: LF.
  applicationText_.clear();
  const int32_t app = FindFirstAppInstance();
  const char* text = nullptr;
  int32_t length = 0;
  if (app >= 0 && GetInstanceTitle(app, &text, &length) == 0) applicationText_.append(text, size_t(length)) += '\n';
  applicationText_ += aboutText_;
  if (app >= 0 && GetInstanceVersion(app, 'p', 0, &text, &length) == 0)
    applicationText_.append("\n").append(text, size_t(length));
}

}  // namespace oxe
