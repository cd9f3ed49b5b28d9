/*
 * Starts the app with its command-line arguments, exiting with 1 if startup fails.
 */
#include "app/talloraapp.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    tallora::TalloraApp root(app.arguments());
    if (!root.start())
        return 1;
    return QGuiApplication::exec();
}
