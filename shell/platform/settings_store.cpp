/*
 * Keeps one program's settings in a per-user INI file through QSettings. Each reader and writer
 * prefixes the name with the group, so "Width" is stored under "1.0/Width"; changing the group's
 * name would make existing values unreachable.
 */
#include "shell/platform/settings_store.h"

namespace oxe::shell {

namespace {
const QString kGroup = QStringLiteral("1.0");
}  // namespace

SettingsStore::SettingsStore(const QString& programName)
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Morvane"), programName) {}

int SettingsStore::ReadInt(const char* name, int fallback) {
  const QVariant value = settings_.value(kGroup + '/' + QLatin1String(name));
  bool ok = false;
  // Values outside 32 bits wrap as the stored integer of a 32-bit field.
  const qlonglong number = value.toLongLong(&ok);
  // 4294967295 comes back as -1. Text that is not a whole number takes the fallback.
  return ok ? static_cast<int>(static_cast<quint32>(number)) : fallback;
}

QString SettingsStore::ReadString(const char* name, const QString& fallback) {
  const QVariant value = settings_.value(kGroup + '/' + QLatin1String(name));
  // Only a missing key takes the fallback; a stored empty text is returned as it is.
  return value.isValid() ? value.toString() : fallback;
}

QByteArray SettingsStore::ReadBytes(const char* name) {
  // A missing key gives an empty array, the same as a stored empty one.
  return settings_.value(kGroup + '/' + QLatin1String(name)).toByteArray();
}

void SettingsStore::WriteInt(const char* name, int value) {
  settings_.setValue(kGroup + '/' + QLatin1String(name), value);
}

void SettingsStore::WriteString(const char* name, const QString& value) {
  settings_.setValue(kGroup + '/' + QLatin1String(name), value);
}

void SettingsStore::WriteBytes(const char* name, const QByteArray& value) {
  settings_.setValue(kGroup + '/' + QLatin1String(name), value);
}

}  // namespace oxe::shell
