// The texts property browsers show for the effect and gradient codes, from
// the effects library's name table; both imaging controls look them up.
#pragma once

#include <yx/yxcom.h>

#include <string>
#include <vector>

namespace yxview {

struct CodeText {
    LONG code;
    std::u16string text; // "CODE - NAME"
};
// Every paint-effect code in the table's order.
const std::vector<CodeText> &EffectTexts();
// The text of an effect code; the table's empty default outside it.
std::u16string EffectText(LONG code);
// The gradient styles, "1000 - Line left to right" to "5007 - Cone from right-bottom".
const std::vector<CodeText> &GradientTexts();
// The text of a gradient style; a code outside the classes shows the first.
std::u16string GradientText(LONG code);

} // namespace yxview
