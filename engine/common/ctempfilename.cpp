/*
 * The constructor takes a fresh name from MakeUniqueTempName; the destructor unlinks it only when
 * the object owns it.
 */
#include "ctempfilename.h"

#include "cutils.h"

#include <unistd.h>

namespace AVBased {

CTempFileName::CTempFileName(const std::string& folder, const std::string& extension)
    : name_(MakeUniqueTempName(folder, extension))
{
}

CTempFileName::~CTempFileName()
{
    if (owns_ && !name_.empty())
        unlink(name_.c_str());
}

} // namespace AVBased
