/*
 * The fallback for classes that do not take over the source's state: the copy ends in an error.
 */
#include "serial/classes.h"

#include "platform/errors.h"

void TPersistent::CopyFrom(const TPersistent& Source) {
  std::string text =
      plat::FormatMessage("%s kann nicht zu %s zugewiesen werden", Source.ClassName());
  throw plat::EConvertError(plat::FormatMessage(text.c_str(), ClassName()));
}
