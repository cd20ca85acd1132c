#pragma once

class QCoreApplication;
class QTranslator;

// Installs Qt's own Chinese texts (dialog buttons, the file dialog, edit menus) so that they
// read like the rest of the program. Returns the installed translator, owned by the
// application, or nullptr when Qt's translations are not there.
QTranslator *InstallQtChineseTexts(QCoreApplication &app);
