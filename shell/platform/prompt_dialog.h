// The prompt dialog: a caption, a prompt text and a multi-line value field
// with Cancel and OK (the default button). Return in the field presses OK;
// Tab moves between the controls. The value starts selected, so that typing
// replaces it.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace oxe::shell {

class PromptDialog : public QDialog {
 public:
  PromptDialog(QWidget* parent, const QString& title, const QString& prompt, const QString& value);

  QString value() const;
  void SetValue(const QString& value);
  QLabel* promptLabel() const { return prompt_; }
  QPlainTextEdit* valueField() const { return value_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* prompt_;
  QPlainTextEdit* value_;
};

// The dialog run modally; false when it was not confirmed with OK, else
// the edited value in *value.
bool RunPromptDialog(QWidget* parent, const QString& title, const QString& prompt, QString* value);

}  // namespace oxe::shell
