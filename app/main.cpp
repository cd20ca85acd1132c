#include "app/client.h"
#include "app/qttexts.h"
#include "datalayer/largebuffers.h"
#include "postgres/pgengine.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    ReturnLargeBuffersToTheSystem();
    QApplication app(argc, argv);
    InstallServerEngine();
    // The menu entry's name and icon, so that desktops group the windows under it.
    QApplication::setDesktopFileName(QStringLiteral("org.tessaly.Tessaly"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tessaly")));
    InstallQtChineseTexts(app);
    return RunClient(app);
}
