// The field input routines: every piece of data the operator types goes through them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace parvelt {

// What a field's caller did with an extended key the field offered it: kNotTaken (the field beeps
// as ever), kGoOn (the text may have changed; the field is drawn again and goes on), kDone (the
// field ends with the text as it stands).
enum class HookResult { kNotTaken, kGoOn, kDone };
using FieldKeyHook = std::function<HookResult(Key key, std::string& text)>;

// A field of the new prompts: it may be left empty, Escape may leave it, and extended keys may
// go to the caller first. The fields of the address screens keep EditLine's own rules.
struct FieldOptions {
  bool mayBeEmpty = false;
  bool escapeLeaves = false;
  bool endsLine = true;  // false on row 24, where a line end would scroll the screen
  FieldKeyHook hook;
};
enum class FieldEnd { kEnter, kEscape, kHook };
FieldEnd EditLineWith(App& app, int maxLength, std::string_view fill, std::string& text,
                      const FieldOptions& options);
FieldEnd EditDigitsWith(App& app, int maxLength, std::string_view fill, std::string& text,
                        const FieldOptions& options);
// What a key types into a text line (an accented letter as its ASCII letters); empty for none.
std::string TypedInLine(Key key);

void WaitKey(App& app, std::string& keyText);
void EditLine(App& app, int maxLength, std::string_view fill, std::string& text);
void EditDigits(App& app, int maxLength, std::string_view fill, std::string& text);
void AskYesNo(App& app, std::string& answer, std::string_view mark);
void AskLabelCount(App& app, int row, int col, int maxLength, std::string& count);

}  // namespace parvelt
