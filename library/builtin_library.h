// The library floor's entry for hosts: the standard builtins and the engine
// operations built above the engine, installed into the engine's tables.
#pragma once

namespace oxe {

// Fills the builtin table and the service table of the engine, once for the
// process: a host calls it before creating its first context (a later call
// does nothing, so stand-ins that tests put in stay). Until then every
// builtin opcode and service answers 1000 ("Not supported"). It also tells
// the XML builtins where the records of their classes are.
void InstallBuiltinLibrary();

}  // namespace oxe
