// The reserved keywords of the language, for name completion.
#pragma once

namespace oxe {

// With null, the first keyword ("break"); otherwise the keyword after the
// table entry `previous` (recognised by its address, not its text); null
// after the last one or for any other address.
const char* GetKeyword(const char* previous);

}  // namespace oxe
