/*
 * Keeps one process-wide copy of the clipboard's text and fetches it anew only after a change.
 * Both public functions first call Watch, which hooks the change signal that marks the copy stale.
 */
#include "shell/platform/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace oxe::shell {
namespace {

constexpr char kPlainText[] = "text/plain";
constexpr char kUtf8Text[] = "text/plain;charset=utf-8";

struct Snapshot {
  ClipboardText text;
  bool stale = true;
  bool watching = false;
};

Snapshot& Kept() {
  static Snapshot snapshot;
  return snapshot;
}

void Watch() {
  Snapshot& kept = Kept();
  // A second connection would count each change twice.
  if (kept.watching) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] {
    Kept().stale = true;
    ++Kept().text.generation;
  });
  // Lets a later application object be hooked afresh.
  QObject::connect(qApp, &QObject::destroyed, [] { Kept().watching = false; });
  kept.watching = true;
}

QByteArray UpToNul(QByteArray bytes) {
  const qsizetype nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);
  return bytes;
}

}  // namespace

void SetClipboardText(const QByteArray& bytes) {
  Watch();
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kPlainText), bytes);
  data->setData(QString::fromLatin1(kUtf8Text), bytes);
  QGuiApplication::clipboard()->setMimeData(data);
  Kept().stale = true;
  ++Kept().text.generation;
}

// The reference is to the shared copy, which a later read may overwrite.
const ClipboardText& ReadClipboardText() {
  Watch();
  Snapshot& kept = Kept();
  if (!kept.stale) return kept.text;
  // Cleared before the fetch, so a change signalled during it marks the copy stale again.
  kept.stale = false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ClipboardText& text = kept.text;
  text.present = false;
  text.bytes.clear();
  if (data == nullptr) return text;
  // Preferred because these bytes need no conversion.
  if (data->hasFormat(QString::fromLatin1(kUtf8Text))) {
    text.bytes = UpToNul(data->data(QString::fromLatin1(kUtf8Text)));
    text.present = true;
  } else if (data->hasText()) {
    text.bytes = UpToNul(data->text().toUtf8());
    text.present = true;
  }
  return text;
}

}  // namespace oxe::shell
