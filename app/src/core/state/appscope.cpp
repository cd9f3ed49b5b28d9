/*
 * Holds the run's provider container in one file-level pointer, which is null until setContainer
 * is called.
 */
#include "core/state/appscope.h"

namespace tallora {

namespace {
ProviderContainer *g_container = nullptr;
}

ProviderContainer *AppScope::container()
{
    return g_container;
}

void AppScope::setContainer(ProviderContainer *container)
{
    g_container = container;
}

} // namespace tallora
