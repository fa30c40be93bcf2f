// The status texts: each run's first and last number, the typos, the
// doubled and trailing blanks and the numbers outside both arrays, as the
// lists give them.
#include <gtest/gtest.h>

#include "YErrCode.h"

#include <string>

using yorlvcl::GetErrorStr;

TEST(StatusTexts, RunBoundariesTyposAndBlanks) {
  const struct {
    int status;
    const char *text;
  } cases[] = {
      {1, ""},
      {0, "Function not successful"},
      {-1, "Not enough memory available"},
      {-13, "Invalid parmameter passed"},
      {-29, "Escape key pressed"},
      {-30, "Internal error - call Yorl"},
      {-62, "Internal error - call Yorl"},
      {-63, "fixed palette data not found"},
      {-64, "fixed palette data not found"},
      {-66, "Undefined Error"},
      {-69, "Undefined Error"},
      {-70, "invalid group 3 dat"},
      {-74, "premature end-of-line code"},
      {-77, "premature end-of-line code"},
      {-84, "DS or DSM reported error, app shouldn't"},
      {-93, "Undefined Error"},
      {-100, "User has aborted operation"},
      {-101, "FlashPix : Invalid Format Error"},
      {-134, "FlashPix : OLE File Error"},
      {-135, "Undefined Error"},
      {-142, "Stamp is present but data is corrupted"},
      {-143, "Undefined Error"},
      {-144, "Image is empty"},
      {-145, "Image is empty"},
      {-146, "Undefined Error"},
      {-149, "An unspecified exception occured"},
      {-161, "ISIS Scanner driver failed to load"},
      {-162, "ISIS Scanner driver failed to load"},
      {-171, "ISIS is not installed"},
      {-191, "Undefined Error"},
      {-199, "These errors are used internally only by API code"},
      {-211, "Too many langauge packs, remove one"},
      {-215, "ICR not blocked on  progress draw"},
      {-227, "Undefined Error"},
      {-231, "Bad Polygon used to define region extents; probably beyond the \ndimensions of the source image or bad "
             "vertices."},
      {-239, "Server cancelled processing on its initiative \n- page may be too complex for selected mode"},
      {-244, "Undefined Error"},
      {-284, "Unknown network error has occured"},
      {-292, "Undefined Error"},
      {-298, "Error copying to clipboard"},
      {-299, "Error copying to clipboard"},
      {-314, "Undefined Error"},
      {-318, "Undefined Error"},
      {-334, "The specified resource type is not supported"},
      {-335, "The specified resource type is not supported"},
      {-338, "Undefiend string ID"},
      {-350, "directory browsing failed "},
      {-351, "There is nothing to do!"},
      {-352, "Undefined Error"},
      {-360, "The horizontal size is outside the specification "},
      {-361, "The veritical size is outside the specification"},
      {-364, "VBV Buffer Size is isn't valid"},
      {-369, "Invalid number of matrix coeeficients"},
      {-377, "Encoder doesn't support scalabale bitstreams"},
      {-381, "Invalid frame rate"},
      {-382, "Undefined Error"},
      {-399, "Undefined Error"},
      {-400, "Undefined Error: -400"},
      {-500, "Undefined Error: -500"},
      {-901, "Undefined Error: -901"},
      {-902, "Not enough memory available"},
      {-909, "Invalid parameter passed"},
      {-916, "Invalid QFactor"},
      {-917, "Undefined Error: -917"},
      {2, "Undefined Error: 2"},
      {5, "Undefined Error: 5"},
      {-2147483647 - 1, "Undefined Error: -2147483648"},
  };
  for (const auto &c : cases) EXPECT_EQ(GetErrorStr(c.status), c.text) << c.status;
}
