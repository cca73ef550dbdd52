// The user's settings of one program: an INI file of the organisation
// "Morvane" named after the program, every value in the group "1.0". A
// missing or unreadable value answers its default.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

namespace oxe::shell {

class SettingsStore {
 public:
  // programName: the executable's name (its settings file's name).
  explicit SettingsStore(const QString& programName);

  int ReadInt(const char* name, int fallback);
  QString ReadString(const char* name, const QString& fallback);
  QByteArray ReadBytes(const char* name);
  void WriteInt(const char* name, int value);
  void WriteString(const char* name, const QString& value);
  void WriteBytes(const char* name, const QByteArray& value);
  // Written to the file at once, so that a crash keeps what was written.
  void Flush() { settings_.sync(); }
  QString fileName() const { return settings_.fileName(); }

 private:
  QSettings settings_;
};

}  // namespace oxe::shell
