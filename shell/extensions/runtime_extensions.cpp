#include "shell/extensions/runtime_extensions.h"

#include "shell/extensions/extension_loader.h"
#include "shell/host/engine_host.h"

namespace oxe {

ExtensionLoader& RuntimeExtensionLoader() {
  // Never destroyed: the libraries' functions stay registered until the end.
  static ExtensionLoader* loader = new ExtensionLoader;
  return *loader;
}

void AttachRuntimeExtensions(EngineHost& host) {
  if (host.HasFramework()) RuntimeExtensionLoader().Attach(host.framework());
}

}  // namespace oxe
