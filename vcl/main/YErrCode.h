/* The status texts every component package shows for a library status. */
#pragma once

#include <yx/vcl/sysutils.h>

#include <string>

namespace yorlvcl {

/* The fixed text of a status number: the table's text for 1 down to -399
 * and -902 down to -916, else "Undefined Error: " and the number. */
YXVCL_API std::string GetErrorStr(int Status);

}  // namespace yorlvcl
