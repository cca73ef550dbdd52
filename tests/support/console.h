// A console for the engine under test: a "+write" hook that keeps what each
// of the descriptors 1 to 3 receives (and any further descriptors it is told
// to accept), and a "+iocbuffering" hook that records the hold and release
// requests, so that a test can compare the exact text of a display or of
// formatted output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe::test {

class Console {
 public:
  // newlineStyle is the "+write" record's style byte: 1 LF, 2 CR LF, any
  // other value CR. The hooks go in front of the tables registered so far.
  explicit Console(TestEngine& engine, uint8_t newlineStyle = 1) {
    Fill(&table_[0], "+write", AsExtFn(&Console::Write), newlineStyle);
    Fill(&table_[1], "+iocbuffering", AsExtFn(&Console::Buffering), 0);
    EXPECT_EQ(engine.Run([this](InterpContext* c) { return AddExtensionTable(c, table_, true); }),
              kOk);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // What descriptor fd received since the last clear.
  std::string out(int fd = kFdOutput) const {
    auto it = text_.find(fd);
    return it == text_.end() ? std::string() : it->second;
  }
  // The buffering requests, as "+1" (hold 1) and "-1" (release 1), in order.
  const std::string& buffering() const { return buffering_; }
  void clear() {
    text_.clear();
    buffering_.clear();
  }
  // Descriptors above 3 that the console also takes.
  void accept(int fd) { extra_[fd] = true; }
  // A write to fd answers this status instead of storing the text.
  void fail(int fd, int status) { failures_[fd] = status; }

 private:
  bool Owns(int fd) const { return (fd >= 1 && fd <= 3) || extra_.count(fd) > 0; }

  static int Write(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
    auto* self = reinterpret_cast<Console*>(cookie);
    if (!self->Owns(fd)) return kBadFileId;
    if (auto it = self->failures_.find(fd); it != self->failures_.end()) return it->second;
    self->text_[fd].append(bytes, length);
    return kOk;
  }
  static int Buffering(InterpContext*, int fd, uint8_t mode, intptr_t cookie) {
    auto* self = reinterpret_cast<Console*>(cookie);
    if (!self->Owns(fd)) return kBadFileId;
    self->buffering_ += mode ? '+' : '-';
    self->buffering_ += std::to_string(fd);
    return kOk;
  }
  void Fill(ExtFunctionRecord* r, const char* name, ExtFn fn, uint8_t minInputs) {
    *r = ExtFunctionRecord{};
    r->function = fn;
    r->cookie = reinterpret_cast<intptr_t>(this);
    std::strncpy(r->name, name, sizeof r->name - 1);
    r->minInputs = minInputs;
  }

  ExtFunctionRecord table_[3] = {};  // two hooks and the terminator
  std::map<int, std::string> text_;
  std::map<int, bool> extra_;
  std::map<int, int> failures_;
  std::string buffering_;
};

}  // namespace oxe::test
