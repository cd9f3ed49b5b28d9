#pragma once

namespace tallora {

// The whole program behind main(): parse flags, open storage, serve until SIGINT/SIGTERM.
int runServerApp(int argc, char **argv);

} // namespace tallora
