// The interpreter's input request in the window: the prompt dialog with a
// buffer (the answer cut to the buffer at a character boundary, the caption
// to 120 characters outside a surrogate pair), the OK/Cancel box and the OK
// box, answered through the dialogs' queue.
#include <gtest/gtest.h>

#include <string>

#include "framework/instances/dialogs.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/window/application_texts.h"
#include "shell/window/prompt_input.h"

namespace oxe {
namespace {

QString Repeated(const char* utf8, int times) { return QString::fromUtf8(utf8).repeated(times); }

// Each row starts with a buffer holding "3", queues one answer, makes the request, then checks the
// return value and either the message box or the buffer and caption.
TEST(PromptForInput, AnswersIntoTheBufferAndCaptions) {
  const struct {
    const char* what;
    std::string title;
    bool buffer, confirm;
    // Counted in bytes: at 255, two-byte characters fill 254 (127 of them), since one more would
    // need byte 256; at 5, "ab" stays alone because the four-byte character would end at 6.
    int capacity;
    QString answer;
    bool result;
    std::string text;  // the buffer afterwards (its first count bytes)
    // Counted in UTF-16 units: 119 letters plus a surrogate pair make 121, and a cut at 120 would
    // keep half the pair, so 119 remain.
    QString caption;   // the prompt dialog's
  } kCases[] = {
      {"300 ASCII bytes into 256", "T", true, true, 256, Repeated("a", 300), true, std::string(256, 'a'), "T"},
      {"fits", "T", true, true, 256, "41+1", true, "41+1", "T"},
      {"two-byte characters: no half of one", "T", true, true, 255, Repeated("\xC3\xA9", 150), true,
       Repeated("\xC3\xA9", 127).toStdString(), "T"},
      {"a four-byte character that does not fit", "T", true, true, 5, "ab\xF0\x9F\x98\x80", true, "ab", "T"},
      {"cancelled: the buffer as it was", "T", true, true, 256, shell::CancelAnswer(), false, "3", ""},
      {"caption of 130 characters", std::string(130, 'c'), true, true, 8, "1", true, "1", Repeated("c", 120)},
      {"caption cut before a surrogate pair", std::string(119, 'c') + "\xF0\x9F\x98\x80", true, true, 8, "1", true,
       "1", Repeated("c", 119)},
      {"no caption", "", true, true, 8, "1", true, "1", ""},
      {"OK/Cancel box: OK", "T", false, true, 0, "x", true, "", ""},
      {"OK/Cancel box: Cancel", "T", false, true, 0, shell::CancelAnswer(), false, "", ""},
      {"OK box", "T", false, false, 0, "x", false, "", ""},
  };
  for (const auto& c : kCases) {
    // The extra byte also gives the rows with capacity 0 room for the "3" written next.
    std::string buffer(static_cast<size_t>(c.capacity) + 1, '\0');
    buffer.replace(0, 1, "3");
    int32_t count = 1;
    const char prompt[] = "Value";
    DialogPrompt request{};
    request.title = c.title.c_str();
    request.titleLength = static_cast<int32_t>(c.title.size());
    request.prompt = prompt;
    request.promptLength = 5;
    if (c.buffer) {
      request.editText = buffer.data();
      request.editCapacity = c.capacity;
      // Goes in as the length of the present text and comes out as the answer's length; a
      // cancelled request must leave it at 1.
      request.editLength = &count;
    }
    request.showCancel = c.confirm;
    // Both lists keep what earlier rows showed, so the checks below compare growth, not totals.
    const qsizetype dialogs = shell::ShownDialogs().size(), messages = shell::ShownMessages().size();
    // Queued before the call, which takes its answer from the queue.
    shell::QueueDialogAnswer(c.answer);
    EXPECT_EQ(PromptForInput(request, nullptr), c.result) << c.what;
    if (!c.buffer) {
      // A message box with the prompt as its text.
      ASSERT_EQ(shell::ShownMessages().size(), messages + 1) << c.what;
      EXPECT_EQ(shell::ShownMessages().last(), QStringLiteral("Value")) << c.what;
      continue;
    }
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(count)), c.text) << c.what;
    EXPECT_EQ(count, static_cast<int32_t>(c.text.size())) << c.what;
    ASSERT_EQ(shell::ShownDialogs().size(), dialogs + 1) << c.what;
    // The cancelled row leaves its caption empty although its title is "T", so captions are
    // compared for accepted answers only.
    if (c.result) {
      EXPECT_EQ(shell::ShownDialogs().last().caption, c.caption) << c.what;
    }
  }
}

TEST(PromptForInput, CutsAtCharacterBoundaries) {
  const struct {
    QByteArray bytes;
    int capacity, length;
  } kCases[] = {
      {QByteArray(300, 'a'), 256, 256}, {"\xC3\xA9\xC3\xA9", 3, 2}, {"\xC3\xA9\xC3\xA9", 4, 4},
      {"a\xE2\x82\xAC", 3, 1},          {"a\xE2\x82\xAC", 4, 4},    {"x", 0, 0},
  };
  // With "a" and a three-byte character, capacity 3 leaves 1 byte and capacity 4 takes all.
  for (const auto& c : kCases) EXPECT_EQ(Utf8PrefixLength(c.bytes, c.capacity), c.length) << c.capacity;
  // Four UTF-16 units: a limit of 3 falls inside the pair and drops it whole, while a limit past
  // the end changes nothing.
  const QString pair = QString::fromUtf8("ab\xF0\x9F\x98\x80");
  EXPECT_EQ(LeftCharacters(pair, 3), QStringLiteral("ab"));
  EXPECT_EQ(LeftCharacters(pair, 4), pair);
  EXPECT_EQ(LeftCharacters(pair, 9), pair);
}

}  // namespace
}  // namespace oxe
