/*
 * Turns a request for input into a dialog: one with an edit buffer gets the prompt dialog and its
 * answer is written back in place, one without gets a message box.
 */
#include "shell/window/prompt_input.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "framework/instances/dialogs.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/platform/prompt_dialog.h"
#include "shell/window/application_texts.h"

namespace oxe {
namespace {

// UTF-8 of the given length; absent below 1 byte.
QString TextOf(const char* bytes, int32_t length) {
  if (bytes == nullptr || length < 1) return {};
  return QString::fromUtf8(bytes, length);
}

}  // namespace

bool PromptForInput(const DialogPrompt& request, QWidget* owner) {
  const QString title = LeftCharacters(TextOf(request.title, request.titleLength), kLongestCaption);
  const QString prompt = TextOf(request.prompt, request.promptLength);
  if (request.editText != nullptr) {
    const int32_t capacity = std::max(request.editCapacity, 0);
    // A missing length counts as an empty text, and one out of range is held to the buffer: 300
    // with a capacity of 255 reads 255 bytes.
    const int32_t count = request.editLength != nullptr ? std::clamp(*request.editLength, 0, capacity) : 0;
    QString value = QString::fromUtf8(request.editText, count);
    // A cancelled dialog leaves the buffer and its length untouched.
    if (!shell::RunPromptDialog(nullptr, title, prompt, &value)) return false;
    const QByteArray answer = value.toUtf8();
    const int32_t length = Utf8PrefixLength(answer, capacity);
    // No terminating zero is added; the byte count alone marks the end.
    std::memcpy(request.editText, answer.constData(), static_cast<size_t>(length));
    if (request.editLength != nullptr) *request.editLength = length;
    return true;
  }
  if (request.showCancel) return shell::ConfirmDialog(owner, title, prompt, true);
  shell::ConfirmDialog(owner, title, prompt, false);
  return false;
}

}  // namespace oxe
