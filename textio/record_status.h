// The two answers of the application's record services that the embedded-file
// library reads below the framework; the framework's status list counts them
// among its own (framework/status.h).
#pragma once

namespace oxe {

inline constexpr int kUndefinedElement = 10041;     // "VZ:undefElement": past the last record
inline constexpr int kNonexistentInstance = 10042;  // "VZ:nonexistentInstance"

}  // namespace oxe
