// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "entry/fields.h"

namespace parvelt {

void WaitKey(App& app, std::string& keyText) { keyText = ReadKey(app); }
void EditLine(App&, int, std::string_view, std::string& text) { text = " "; }
void EditDigits(App&, int, std::string_view, std::string& text) { text = "0"; }
void AskYesNo(App&, std::string& answer, std::string_view) { answer = "Y"; }
void AskLabelCount(App&, int, int, int, std::string& count) { count = "0"; }

}  // namespace parvelt
