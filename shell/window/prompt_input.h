// The interpreter's requests for input in the window: a value edited in the
// prompt dialog, or a message box with OK and Cancel or with OK alone.
// Texts from the application are outside input: the caption is cut to 120
// characters and an answer to the room its buffer has, both at a character
// boundary (application_texts.h).
#pragma once

class QWidget;

namespace oxe {

struct DialogPrompt;

// With a buffer: the prompt dialog over the buffer's text; false when not
// confirmed, else the answer in the buffer and its byte count. Without
// one: a message box over the owner, with OK and Cancel when a
// confirmation is asked for (true for OK), else with OK (false).
bool PromptForInput(const DialogPrompt& request, QWidget* owner);

}  // namespace oxe
