#include "app/ProductionLink.h"

#ifdef ZU_HAVE_ZUCOMM
#include "link/ZuCommLink.h"
#else
#include "link/FakeLink.h"
#endif

namespace zu {

std::unique_ptr<Link> makeProductionLink() {
#ifdef ZU_HAVE_ZUCOMM
    return std::make_unique<ZuCommLink>();
#else
    // Only while the link library is not part of the build yet.
    return std::make_unique<FakeLink>();
#endif
}

}  // namespace zu
