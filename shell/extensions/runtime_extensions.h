// The extension libraries of the runtime programs (the window runtime,
// vzrun, vzpack): one loader for the process's one host, attached to its
// framework, so that an application's `extension` statements and a
// restored image's list load the libraries of "VZRuntimeExt" beside the
// running executable.
#pragma once

namespace oxe {

class EngineHost;
class ExtensionLoader;

// Call once after the host has started and before an application is
// loaded or restored. The loader lives as long as the process.
void AttachRuntimeExtensions(EngineHost& host);
ExtensionLoader& RuntimeExtensionLoader();

}  // namespace oxe
