#pragma once

namespace tallora {

class ProviderContainer;

// The provider container that screens of this run read from. The application sets it once
// at start; a test sets its own before it creates a screen.
class AppScope
{
public:
    static ProviderContainer *container();
    static void setContainer(ProviderContainer *container);
};

} // namespace tallora
