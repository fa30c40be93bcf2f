/*
 * Turns a status into a table index by subtracting it from its range's top, so -5 reads
 * kMainTexts[6].
 */
#include "YErrCode.h"

namespace yorlvcl {

namespace {
#include "YErrCode_table.inc"
}  // namespace

std::string GetErrorStr(int Status) {
  if (Status <= -902 && Status >= -916) return kSecondTexts[-902 - Status];
  if (Status <= 1 && Status >= -399) return kMainTexts[1 - Status];
  return "Undefined Error: " + std::to_string(Status);
}

}  // namespace yorlvcl
