#include "app/server_app.h"

// Passes the arguments to runServerApp and exits with its result.
int main(int argc, char **argv)
{
    return tallora::runServerApp(argc, argv);
}
