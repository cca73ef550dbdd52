#include "shell/window/prompt_input.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "framework/dialogs.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/platform/prompt_dialog.h"

namespace oxe {
namespace {

// UTF-8 of the given length; absent below 1 byte.
QString TextOf(const char* bytes, int32_t length) {
  if (bytes == nullptr || length < 1) return {};
  return QString::fromUtf8(bytes, length);
}

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

QString LeftCharacters(const QString& text, int units) {
  if (units >= text.size()) return text;
  if (units <= 0) return {};
  return text.left(text.at(units - 1).isHighSurrogate() ? units - 1 : units);
}

int32_t Utf8PrefixLength(const QByteArray& bytes, int32_t capacity) {
  if (capacity <= 0) return 0;
  if (bytes.size() <= capacity) return static_cast<int32_t>(bytes.size());
  // The byte after the cut starts a character unless it continues one.
  int32_t length = capacity;
  while (length > 0 && IsContinuationByte(bytes.at(length))) --length;
  return length;
}

bool PromptForInput(const DialogPrompt& request, QWidget* owner) {
  const QString title = LeftCharacters(TextOf(request.title, request.titleLength), kLongestCaption);
  const QString prompt = TextOf(request.prompt, request.promptLength);
  if (request.editText != nullptr) {
    const int32_t capacity = std::max(request.editCapacity, 0);
    const int32_t count = request.editLength != nullptr ? std::clamp(*request.editLength, 0, capacity) : 0;
    QString value = QString::fromUtf8(request.editText, count);
    if (!shell::RunPromptDialog(nullptr, title, prompt, &value)) return false;
    const QByteArray answer = value.toUtf8();
    const int32_t length = Utf8PrefixLength(answer, capacity);
    std::memcpy(request.editText, answer.constData(), static_cast<size_t>(length));
    if (request.editLength != nullptr) *request.editLength = length;
    return true;
  }
  if (request.showCancel) return shell::ConfirmDialog(owner, title, prompt, true);
  shell::ConfirmDialog(owner, title, prompt, false);
  return false;
}

}  // namespace oxe
