// Environment variables set or removed for a scope and put back after it,
// for tests that run programs in a given environment.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace oxe::test {

class EnvironmentScope {
 public:
  explicit EnvironmentScope(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
      Put(name, value);
    }
  }
  ~EnvironmentScope() {
    for (const auto& [name, value] : saved_) Put(name, value);
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  static void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace oxe::test
